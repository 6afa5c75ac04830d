#pragma once
#include <cstdint>
#include <string>

#include "core/lyric_store.hpp"

struct App;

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
