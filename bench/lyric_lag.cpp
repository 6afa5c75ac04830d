// How late a lyric line shows: the time from the moment the drive's position reaches a line's
// start to the end of the pass that draws the line (the screen is presented right after it).
// In process, with the real clock, a silent disc whose drive runs by that clock, and the
// passes paced as the main loop paces them. Prints the figures for the lyrics view as built
// (it reads the position on the pass it draws) and, for comparison, what a view working from
// the previous pass's status read would give.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/lyric_bench.hpp"
#include "views/lyrics_view.hpp"

namespace {
constexpr int LINES = 48;
// Lines 29 frames apart (0.39 s), so their starts fall at every phase of the pass.
constexpr int32_t FIRST_LINE = 40, LINE_STEP = 29;

struct Figures {
    std::vector<double> lags_ms;
    void print(const char* what) {
        std::sort(lags_ms.begin(), lags_ms.end());
        const size_t n = lags_ms.size();
        if (n == 0) {
            std::printf("%-44s no lines reached\n", what);
            return;
        }
        size_t within = 0;
        for (double v : lags_ms)
            if (v <= FRAME_PASS_SECONDS * 1000 + 1) ++within;
        std::printf("%-44s lines %3zu  min %5.1f  median %5.1f  p95 %5.1f  max %5.1f ms  within one pass %zu/%zu\n",
                    what, n, lags_ms.front(), lags_ms[n / 2], lags_ms[std::min(n - 1, n * 95 / 100)], lags_ms.back(),
                    within, n);
    }
};
}  // namespace

int main() {
    std::string lyrics;
    for (int k = 0; k < LINES; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%8d Line %d\r\n", FIRST_LINE + k * LINE_STEP, k + 1);
        lyrics += line;
    }
    LyricBench bench(lyrics, MODE_LYRICS);
    SystemClock& clock = bench.clock;
    const LyricStore& store = bench.store;
    const LyricView& view = bench.view;
    const PlayerState& p = bench.app->player;

    // When the drive's position reaches line k.
    auto reached_at = [&](int k) { return bench.reached_at(lyric_time(store, k)); };
    Figures built, previous_read;
    std::vector<double> pass_ends;
    std::vector<double> pass_lengths;
    int status_covered = 0;                          // lines the last status read had passed
    std::vector<int> pass_of_status(LINES + 2, -1);  // the pass whose status read first passed line k
    const double stop_at = reached_at(LINES) + 0.5;
    int shown = 0;
    while (clock.now() < stop_at) {
        pass_lengths.push_back(bench.pass(draw_lyrics_view));
        const double end = clock.now();
        pass_ends.push_back(end);
        const int pass = static_cast<int>(pass_ends.size()) - 1;
        for (; shown < view.lyric_line; ++shown) built.lags_ms.push_back((end - reached_at(shown + 1)) * 1000);
        while (status_covered < LINES && lyric_time(store, status_covered + 1) <= p.track_offset)
            pass_of_status[static_cast<size_t>(++status_covered)] = pass;
    }
    // From the previous pass's read, a line would show at the end of the pass after the read.
    for (int k = 1; k <= LINES; ++k) {
        const int pass = pass_of_status[static_cast<size_t>(k)];
        if (pass >= 0 && static_cast<size_t>(pass + 1) < pass_ends.size())
            previous_read.lags_ms.push_back((pass_ends[static_cast<size_t>(pass + 1)] - reached_at(k)) * 1000);
    }
    double longest = 0, total = 0;
    for (double d : pass_lengths) {
        longest = std::max(longest, d);
        total += d;
    }
    std::printf("lyric lag: %d lines %d frames apart, %zu passes of %.1f ms on average (longest %.1f ms)\n", LINES,
                LINE_STEP, pass_lengths.size(), total / static_cast<double>(pass_lengths.size()) * 1000,
                longest * 1000);
    built.print("position read on the drawing pass (built):");
    previous_read.print("position of the previous pass (compared):");
    return 0;
}
