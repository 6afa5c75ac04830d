#pragma once
// The lyrics of one track in memory: numbered lines, each with an optional start time in
// frames from the start of the track. The lyric views, the lyrics editor, the timing screen
// and the catalog all work on this one store; the window draws it in the work area and
// save_lyrics writes it back as a lyrics file.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int16_t MAX_LYRIC_LINES = 500;
// The time of a line that has none.
constexpr int32_t NO_TIME = 999999;
// `lyrics_track` when the store must be loaded again, and while it holds the catalog.
constexpr int16_t LYRICS_RELOAD = -1;
constexpr int16_t LYRICS_CATALOG = -2;

struct LyricStore {
    std::array<std::string, MAX_LYRIC_LINES + 1> text;  // 1..500; index 0 carries no line
    std::array<int32_t, MAX_LYRIC_LINES + 1> time;      // NO_TIME, except time(0) = 1
    // When each word of a line is sung, in frames after the line's start: one entry per word
    // (lyric_word_starts), NO_TIME for a word sung with the one before it. Empty for a line
    // timed only as a whole.
    std::array<std::vector<int32_t>, MAX_LYRIC_LINES + 1> words;
    // The times an LRC file wrote for each line and then each of its words ("00:17.300", "" where
    // it wrote none): an export writes them as they were wherever they still give the line's
    // frames, so that an unedited file comes back unchanged.
    std::array<std::vector<std::string>, MAX_LYRIC_LINES + 1> lrc_times;
    int16_t count = 1;                                  // the last line in use; below 2 means no lyrics
    int16_t lyrics_track = LYRICS_RELOAD;               // the track whose lyrics these are; names the file
    int16_t block_start = 0, block_end = 0;             // the editor's block marks, 0 = unset
    // Lyric lines of the track's own file past the 500th, which the store could not take: a save
    // over that file would lose them.
    int32_t lines_dropped = 0;
    // Line 1 says that the track has no lyrics; it is no lyric line of its own.
    bool placeholder = false;
    // The ID tags of the LRC the lyrics came from ("ti", "ar", "by"...), kept for a later export.
    std::vector<std::pair<std::string, std::string>> id_tags;
    LyricStore();
};

