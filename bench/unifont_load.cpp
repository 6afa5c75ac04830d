// What the first big title in another script costs: reading GNU Unifont's table (done once, the
// first time big text needs a character the big font lacks, never at start-up), then drawing a
// Japanese karaoke line from it, in milliseconds, the median and the slowest of several rounds,
// and the memory the table holds. Runs in process on a headless screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/big_font.hpp"
#include "core/unifont_table.hpp"
#include "fonts/big_font.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"

namespace {
constexpr int ROUNDS = 15;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %7.3f ms   slowest %7.3f ms\n", what, times[times.size() / 2], times.back());
}
}  // namespace

int main() {
    TextScreen screen;
    screen_init(screen, 25);
    BigFont font;
    load_big_font(font, "");
    const char* line = "東京の空に歌えば君の声がきこえる";
    std::vector<double> first, again;
    size_t held = 0, glyphs = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        UnifontTable table;
        font.unifont = &table;
        auto start = std::chrono::steady_clock::now();
        big_text(screen, font, 3, 1, 80, 20, line);
        first.push_back(milliseconds_since(start));
        start = std::chrono::steady_clock::now();
        big_text(screen, font, 3, 1, 80, 20, line);
        again.push_back(milliseconds_since(start));
        held = table.codes.capacity() * sizeof(char32_t) + table.first.capacity() * sizeof(uint32_t) +
               table.dots.capacity();
        glyphs = table.codes.size();
    }
    if (glyphs == 0) {
        std::printf("no Unifont at %s\n", UNIFONT_PATH);
        return 1;
    }
    report("first line (reads the table)", first);
    report("next line (table in memory)", again);
    // What no song holds but a file may: one letter under ten thousand accents, ten thousand
    // emoji (beyond Unifont's plane), a line of joiners.
    UnifontTable table;
    font.unifont = &table;
    big_text(screen, font, 3, 1, 80, 20, line);
    std::string accents = "a", emoji, joiners;
    for (int k = 0; k < 10000; ++k) {
        accents += "\xCC\x81";
        emoji += "\xF0\x9F\x98\x80";
        joiners += "\xE2\x80\x8D";
    }
    for (const auto& [what, text] : {std::pair<const char*, std::string>{"10,000 accents on one letter", accents},
                                     {"10,000 emoji", emoji},
                                     {"10,000 zero-width joiners", joiners}}) {
        std::vector<double> times;
        for (int round = 0; round < ROUNDS; ++round) {
            const auto start = std::chrono::steady_clock::now();
            big_text(screen, font, 3, 1, 80, 20, text);
            times.push_back(milliseconds_since(start));
        }
        report(what, times);
    }
    std::printf("table: %zu glyphs, %.1f MB held\n", glyphs, static_cast<double>(held) / (1 << 20));
}
