#pragma once
// The paged lyrics view (mode 3, "Lyrics"): the track's lyrics a page at a time, each line
// turning yellow as the play position passes its start time, with a countdown marker at the
// line to come. The record and the position keeping here are shared with the karaoke view.
#include <cstdint>

#include "core/lyric_view.hpp"

struct App;
struct LyricStore;
struct TextScreen;

// Finds the line reached at the drive's position now: the last line whose time is not after
// it (0 when none is). `first_line` of the views follows it. A catalog in the store is left alone.
void find_lyric_line(App& app, const LyricStore& store, LyricView& view);
// find_lyric_line, a page starting at the line found, and the current view drawn in full.
void resync_lyrics(App& app, const LyricStore& store, LyricView& view);
// One page of lines from `first_line` of the views: reached lines yellow, the others grey
// with ". " before an untimed one.
void draw_lyrics_page(App& app, const LyricStore& store, const LyricView& view);
// The view of mode 3, every pass.
void draw_lyrics_view(App& app, const LyricStore& store, LyricView& view);

// Reads the drive's position for this pass's lyric step, so a line shows on the pass it is
// reached. False while the drive reports another track than the current one: the track
// change is handled first.
bool read_lyric_position(App& app);
// The frames left until line lyric_line + 1 starts.
int32_t frames_to_next_line(const App& app, const LyricStore& store, const LyricView& view);
// The countdown marker for `frames_left` > 0 at (row, 1): a red block over a second ahead,
// a yellow block from 20 frames, a green arrow in the last 19.
void draw_countdown_marker(TextScreen& screen, int row, int32_t frames_left);

// What a change of display mode does to the lyric views: leaving them resynchronises them
// for later; entering them after the catalog borrowed the store has the lyrics loaded again.
void lyrics_mode_change(LyricStore& store, LyricView& view, int16_t mode);
// A-B repeat back at A: the line before the one reached at A is the last one reached again.
void rewind_lyrics(LyricView& view, int16_t a_lyric_line);
