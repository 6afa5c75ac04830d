#pragma once
// Where the lyric views stand in the lyrics: the line reached and the page shown.
#include <cstdint>

// `lyric_line` values that are not lines: resynchronise on the next pass, and wait for the
// lyrics to be loaded again.
constexpr int16_t LYRIC_RESYNC = -1;
constexpr int16_t LYRIC_WAIT_RELOAD = -2;

struct LyricView {
    int16_t lyric_line = LYRIC_RESYNC;  // the line reached last; 0 before the first
    int16_t page_top = 1;               // the line on the first row of the lyrics page
    // The karaoke view's large line, when its words are timed, and how many of them it shows sung.
    int16_t sung_line = 0;
    int16_t words_shown = 0;
};

