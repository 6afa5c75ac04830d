// How late a word of the karaoke line turns to the highlight colour: the time from the moment
// the drive's position reaches a word's start to the end of the pass that draws it sung (the
// screen is presented right after it). Measured as lyric_lag measures lines: in process, with
// the real clock, a silent disc whose drive runs by that clock, and the passes paced as the
// main loop paces them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/lyric_bench.hpp"
#include "views/karaoke_view.hpp"

namespace {
constexpr int LINES = 16, WORDS = 5;
// Lines 83 frames apart, words 13 frames apart within a line (0.17 s), so the words' starts
// fall at every phase of the pass.
constexpr int32_t FIRST_LINE = 40, LINE_STEP = 83, WORD_STEP = 13;
}  // namespace

int main() {
    std::string lyrics, words_line = WORD_TIMES_MARK;
    for (int w = 0; w < WORDS; ++w) words_line += " " + std::to_string(w * WORD_STEP);
    for (int k = 0; k < LINES; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%8d one two three four five\r\n", FIRST_LINE + k * LINE_STEP);
        lyrics += line + words_line + "\r\n";
    }
    LyricBench bench(lyrics, MODE_KARAOKE);
    SystemClock& clock = bench.clock;
    const LyricStore& store = bench.store;
    const LyricView& view = bench.view;

    // When the drive's position reaches word w of line k.
    auto reached_at = [&](int k, int w) { return bench.reached_at(word_start(store, k, static_cast<size_t>(w))); };
    std::vector<double> lags_ms;
    std::vector<int> shown(LINES + 1, 0);  // words drawn sung, per line
    double previous_end = clock.now();
    size_t first_pass = 0;  // words drawn on the first pass that ended after their time
    const double stop_at = reached_at(LINES, WORDS - 1) + 0.5;
    size_t passes = 0;
    double longest = 0, total = 0;
    while (clock.now() < stop_at) {
        const double length = bench.pass(draw_karaoke_view);
        const double end = clock.now();
        ++passes;
        longest = std::max(longest, length);
        total += length;
        const int line = view.sung_line;
        if (line >= 1 && line <= LINES) {
            for (int& w = shown[static_cast<size_t>(line)]; w < view.words_shown; ++w) {
                const double reached = reached_at(line, w);
                lags_ms.push_back((end - reached) * 1000);
                if (reached > previous_end) ++first_pass;
            }
        }
        previous_end = end;
    }
    std::sort(lags_ms.begin(), lags_ms.end());
    const size_t n = lags_ms.size();
    std::printf("word lag: %d lines of %d words %d frames apart, %zu passes of %.1f ms on average (longest %.1f ms)\n",
                LINES, WORDS, WORD_STEP, passes, total / static_cast<double>(passes) * 1000, longest * 1000);
    if (n == 0) {
        std::printf("no words reached\n");
    } else {
        size_t within = 0;
        for (double v : lags_ms)
            if (v <= FRAME_PASS_SECONDS * 1000 + 1) ++within;
        std::printf("word highlight after its time: words %3zu  min %5.1f  median %5.1f  p95 %5.1f  max %5.1f ms  "
                    "within a pass (a frame, 1 ms timer slack) %zu/%zu, on the pass the time fell in %zu/%zu (of %d)\n",
                    n, lags_ms.front(), lags_ms[n / 2], lags_ms[std::min(n - 1, n * 95 / 100)], lags_ms.back(), within,
                    n, first_pass, n, LINES * WORDS);
    }
    return 0;
}
