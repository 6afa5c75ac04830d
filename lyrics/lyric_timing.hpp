#pragma once
// The lyric timing screen, opened with E in the Karaoke view: the current track plays and the
// user either taps Space at the start of each line (initial sync), or at the start of each
// line and then of each of its words (word sync), or replays one line at a time in a loop and
// nudges its start (fine-tune). End, or tapping past the last line, saves
// the lyrics file; Esc leaves the new times in memory only.
#include <cstddef>
#include <cstdint>
#include <string>

struct App;
struct LyricStore;

// Line starts move by these many frames: Left/Right, and with Ctrl.
constexpr int32_t FINE_STEP = 5, COARSE_STEP = 37;
// + and - change the loop by this much; - never takes it to or below 0.
constexpr int32_t LOOP_TIME_STEP = 20;
// The loop at the start, and after "/": the fast-forward/reverse setting times this.
constexpr int32_t LOOP_FRAMES_PER_FFREV_SECOND = 38;

// The state of one visit to the timing screen.
struct LyricTiming {
    bool fine = false;           // fine-tune; otherwise initial sync
    bool words = false;          // initial sync word by word
    size_t word = 0;             // the word to time next on the current line; 0 its start
    int16_t current_line = 1;    // the line being timed or tuned
    int32_t loop_time = 0;       // frames
    int32_t loop_start = 0;      // disc frame: the line's start
    int32_t loop_end = 0;        // disc frame
    int32_t play_start = 0;      // the last range given to the drive
    int32_t play_length = 0;
    bool done = false;           // the screen is left
};

// The help and the choice (I, F or Esc), then the timing loop until End, Esc or the last
// line is tapped. The disc keeps playing afterwards; the caller resynchronises the lyric views.
void sync_lyrics(App& app, LyricStore& store);

// What both modes start with: the current track plays once from its start, line 1 is the
// current line at the top of the window, and in fine-tune its loop plays.
void begin_timing(App& app, LyricStore& store, LyricTiming& timing);
// One pass of the timing loop with the key read on it ("" for none): Space, Backspace, End
// and Esc in every mode, the tuning keys in fine-tune.
void timing_key(App& app, LyricStore& store, LyricTiming& timing, const std::string& key);
