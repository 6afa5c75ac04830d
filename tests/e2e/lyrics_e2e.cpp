// The lyrics and karaoke views following a playing disc in a real terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.hpp"

namespace {
// Two tracks of four minutes.
const char* const DISC = "00:02:00\n04:02:00\nleadout 08:02:00\n";

std::string lyric_line(int frames, const std::string& text) {
    char column[16];
    std::snprintf(column, sizeof column, "%8d ", frames);
    return column + text + "\r\n";
}

constexpr int ANSI_GREY = 7, ANSI_YELLOW = 11, ANSI_BLUE = 4;

struct Screen {
    std::vector<std::vector<CapturedCell>> rows;
    // The 1-based row whose text from column 3 begins with `text`; 0 when none does.
    int row_of(const std::string& text) const {
        for (size_t r = 0; r < rows.size(); ++r) {
            std::string shown;
            for (size_t c = 2; c < rows[r].size() && shown.size() < text.size(); ++c) shown += rows[r][c].glyph;
            if (shown == text) return static_cast<int>(r) + 1;
        }
        return 0;
    }
    // The colour a lyric line is drawn in: that of its first character, in column 3.
    int colour_of(const std::string& text) const {
        const int row = row_of(text);
        if (row == 0 || rows[static_cast<size_t>(row - 1)].size() < 3) return -2;
        return rows[static_cast<size_t>(row - 1)][2].fg;
    }
};

Screen screen(TmuxHarness& t) { return {parse_capture(t.capture(true))}; }

// Polls until `test` holds for the screen; returns the screen it held for.
template <typename Test>
bool wait_screen(TmuxHarness& t, Test test, Screen& seen, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        seen = screen(t);
        if (test(seen)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void start_playing(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    t.write_file("library/CD" + idnum_of(DISC) + ".T01", "; TITLE: Track 1\r\n" + lyric_line(225, "First line") +
                                                             lyric_line(450, "Second line") + lyric_line(675, "GO") +
                                                             lyric_line(1125, "NOW") + lyric_line(15000, "the end"));
    t.write_file("library/tunedek.cfg", "KTEXT = 14\r\nKBACK = 1\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
}
}  // namespace

TEST(LyricsEndToEnd, IdnumIsTheDiscLengthInFrames) { EXPECT_EQ(idnum_of(DISC), "036000"); }

TEST(LyricsEndToEnd, F3ShowsThePageAndLinesTurnYellowAsTheyAreReached) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("F3");
    ASSERT_TRUE(t.wait_for("M=Mode(Lyrics )")) << t.capture();
    Screen s;
    ASSERT_TRUE(wait_screen(
        t, [](const Screen& s) { return s.row_of("the end") != 0; }, s))
        << t.capture();
    // One line under another, in file order.
    const int first = s.row_of("First line");
    ASSERT_NE(first, 0) << t.capture();
    EXPECT_EQ(s.row_of("Second line"), first + 1);
    EXPECT_EQ(s.row_of("GO"), first + 2);
    EXPECT_EQ(s.row_of("the end"), first + 4);
    // Lines three seconds apart: when one has turned yellow the next is still grey.
    ASSERT_TRUE(wait_screen(
        t, [](const Screen& s) { return s.colour_of("First line") == ANSI_YELLOW; }, s))
        << t.capture(true);
    EXPECT_EQ(s.colour_of("Second line"), ANSI_GREY) << t.capture(true);
    ASSERT_TRUE(wait_screen(
        t, [](const Screen& s) { return s.colour_of("Second line") == ANSI_YELLOW; }, s))
        << t.capture(true);
    EXPECT_EQ(s.colour_of("First line"), ANSI_YELLOW);
    EXPECT_EQ(s.colour_of("GO"), ANSI_GREY) << t.capture(true);
    ASSERT_TRUE(wait_screen(
        t, [](const Screen& s) { return s.colour_of("GO") == ANSI_YELLOW; }, s))
        << t.capture(true);
    EXPECT_EQ(s.colour_of("the end"), ANSI_GREY);
}

TEST(LyricsEndToEnd, F4ShowsTheCurrentLineLargeWithTheNextUnderIt) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("F4");
    ASSERT_TRUE(t.wait_for("M=Mode(Karaoke)")) << t.capture();
    // The last row of the work area shows the line to come, from column 3.
    ASSERT_TRUE(t.wait_cells(20, 3, 3, "NOW", 30)) << t.capture();
    const Screen go = screen(t);
    ASSERT_TRUE(t.wait_cells(20, 3, 7, "the end", 30)) << t.capture();
    const Screen now = screen(t);
    // The current line stands large in the karaoke colours at the top of the work area, in
    // glyphs of several rows, not as its own letters.
    std::string big_go, big_now;
    for (int row = 4; row <= 8; ++row) {
        for (const CapturedCell& c : go.rows[static_cast<size_t>(row - 1)]) big_go += c.glyph;
        for (const CapturedCell& c : now.rows[static_cast<size_t>(row - 1)]) big_now += c.glyph;
    }
    EXPECT_EQ(big_go.find("GO"), std::string::npos);
    EXPECT_EQ(big_now.find("NOW"), std::string::npos);
    EXPECT_NE(big_now, big_go);
    int inked = 0;
    for (int row = 4; row <= 8; ++row) {
        for (const CapturedCell& c : now.rows[static_cast<size_t>(row - 1)]) {
            if (c.glyph == " ") continue;
            ++inked;
            EXPECT_EQ(c.fg, ANSI_YELLOW) << row;
            EXPECT_EQ(c.bg, ANSI_BLUE) << row;
        }
    }
    EXPECT_GT(inked, 12) << t.capture();
    EXPECT_EQ(now.row_of("NOW"), 0) << t.capture();
}
