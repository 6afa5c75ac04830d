#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Where each word of a line starts in its text: at the first character after blanks, and
// after a hyphen that splits a word into the syllables it is sung in. Only the part of the text
// the views show counts (strip_hyphens ends it at an "@").
std::vector<size_t> lyric_word_starts(std::string_view text);
// Line k's word times when they fit its text now (one per word); empty otherwise.
const std::vector<int32_t>& line_word_times(const LyricStore& store, int k);
// The frame at which word w of line k starts: its own time, the time of the word before it
// when it has none, the line's start for the first word.
int32_t word_start(const LyricStore& store, int k, size_t w);
// How many words of line k have started `offset` frames into the track; 0 for a line without
// word times.
size_t words_sung(const LyricStore& store, int k, int32_t offset);
// The characters of strip_hyphens(text) that belong to its first `words` words.
size_t sung_length(std::string_view text, size_t words);
// Drops line k's word times when its words no longer match them (the text was edited).
void fit_word_times(LyricStore& store, int k);

// A lyrics file keeps a line's word times in a comment line under it, which readers that know
// nothing of words skip: ";WORDS:" and one number of frames after the line's start per word,
// "-" for a word sung with the one before.
constexpr const char* WORD_TIMES_MARK = ";WORDS:";
std::string word_times_line(const std::vector<int32_t>& words);
// The word times of such a line when it holds `word_count` of them; false otherwise.
bool read_word_times_line(std::string_view line, size_t word_count, std::vector<int32_t>& words);
// And the times an LRC wrote for the line and its words (LyricStore::lrc_times) in another:
// ";LRC:" and each time as written, "-" where it wrote none.
constexpr const char* LRC_TIMES_MARK = ";LRC:";
std::string lrc_times_line(const std::vector<std::string>& times);
// False when the line is no such line.
bool read_lrc_times_line(std::string_view line, std::vector<std::string>& times);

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
// The lyrics file of `track` at `path`, as save_lyrics writes it but without a word on the
// screen, for lyrics that come in the background. Throws TrapError.
void write_lyrics_file(const App& app, LyricStore& store, int16_t track, const std::string& path);
// The "Saving..." title and the file's name in the work area, and the second's pause after the
// write that lets the name be read.
void show_saving(App& app, const std::string& path);
void pause_on_saving(App& app);
