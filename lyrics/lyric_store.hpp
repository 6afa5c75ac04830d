#pragma once
// The lyrics of one track in memory: numbered lines, each with an optional start time in
// frames from the start of the track. The lyric views, the lyrics editor, the timing screen
// and the catalog all work on this one store; the window draws it in the work area and
// save_lyrics writes it back as a lyrics file.
#include <array>
#include <cstdint>
#include <string>

struct App;

constexpr int16_t MAX_LYRIC_LINES = 500;
// The time of a line that has none.
constexpr int32_t NO_TIME = 999999;
// `lyrics_track` when the store must be loaded again, and while it holds the catalog.
constexpr int16_t LYRICS_RELOAD = -1;
constexpr int16_t LYRICS_CATALOG = -2;

struct LyricStore {
    std::array<std::string, MAX_LYRIC_LINES + 1> text;  // 1..500; index 0 carries no line
    std::array<int32_t, MAX_LYRIC_LINES + 1> time;      // NO_TIME, except time(0) = 1
    int16_t count = 1;                                  // the last line in use; below 2 means no lyrics
    int16_t lyrics_track = LYRICS_RELOAD;               // the track whose lyrics these are; names the file
    int16_t block_start = 0, block_end = 0;             // the editor's block marks, 0 = unset
    LyricStore();
};

// Every text empty and every time NO_TIME, then time(0) = 1 and count = 1.
void lyric_store_clear(LyricStore& store);
// Line k as the views read it: a line outside 0..500 is empty and has no time, so walking
// past the last line always ends on an untimed one.
const std::string& lyric_text(const LyricStore& store, int k);
int32_t lyric_time(const LyricStore& store, int k);
// The last line whose text is not blank once trimmed; 0 when there is none.
int16_t last_lyric_line(const LyricStore& store);

// Draws lines first_line.. into every row of the work area: a gutter of ". " for an untimed
// line (a green arrow in the Lyrics view beside the line now sung) and the text in 77 columns.
// The catalog lights up the current disc's entries; elsewhere the editor's block is yellow on red.
void draw_lyric_window(App& app, const LyricStore& store, int16_t first_line);

// Writes the store as a lyrics file: `name` as given, or "" for the lyrics file of
// `lyrics_track`. Nothing is written unless at least two lines hold text. Without a disc
// the default name is asked for; an empty answer cancels. The time column is written when
// line 1 has a time. The count is set to the last line with text. Throws TrapError when the
// file cannot be written.
void save_lyrics(App& app, LyricStore& store, const std::string& name);
