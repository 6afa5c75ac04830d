#include "views/large_title_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/view_fixtures.hpp"
#include "tui/unifont.hpp"
#include "views/view_framework.hpp"

namespace {
// A font of three rows whose glyphs are easy to write down: every printable character is two
// columns wide, "cc" over "c " over " c"; the blank is two blanks.
BigFont letter_font() {
    BigFont font;
    font.height = 3;
    font.count = 95;  // codes 32 to 126
    for (int code = 32; code <= 126; ++code) {
        const int k = code - 31;
        const char c = static_cast<char>(code);
        font.start[static_cast<size_t>(k)] = static_cast<int16_t>(font.rows[1].size() + 1);
        font.width[static_cast<size_t>(k)] = 2;
        font.rows[1] += code == ' ' ? std::string("  ") : std::string{c, c};
        font.rows[2] += code == ' ' ? std::string("  ") : std::string{c, ' '};
        font.rows[3] += code == ' ' ? std::string("  ") : std::string{' ', c};
    }
    return font;
}

// The three rows `text` makes in the letter font, each padded with blanks to `width` cells.
std::array<std::string, 3> drawn(const std::string& text, size_t width = 79) {
    std::array<std::string, 3> rows;
    for (char c : text) {
        rows[0] += c == ' ' ? std::string("  ") : std::string{c, c};
        rows[1] += c == ' ' ? std::string("  ") : std::string{c, ' '};
        rows[2] += c == ' ' ? std::string("  ") : std::string{' ', c};
    }
    for (auto& row : rows) row.resize(width, ' ');
    return rows;
}

struct LargeTitleTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
    void SetUp() override { v.app().font = letter_font(); }
    void enter(int16_t mode) {
        p.display_mode = mode;
        p.redraw = true;
        v.draw_pass();
    }
    // Rows `top`.. of one line of large text, columns 1 to `width`.
    void expect_line(int top, const std::string& text, int width = 79) {
        const auto want = drawn(text, static_cast<size_t>(width));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(v.cells(top + r, 1, width), want[static_cast<size_t>(r)]) << "row " << top + r;
    }
};
}  // namespace

TEST_F(LargeTitleTest, TrackTitleInRedAtTheTopOfTheWorkArea) {
    v.app().disc.track_titles[1] = "Hey Jude";
    enter(MODE_TRACK);
    expect_line(4, "Hey Jude");
    expect_line(7, "");
    EXPECT_EQ(v.attr(4, 1), 4);   // red on black
    EXPECT_EQ(v.attr(7, 40), 4);  // the cleared rest of the box too
}

TEST_F(LargeTitleTest, DiscTitleInMagenta) {
    v.app().disc.disc_title = "Abbey Road";
    enter(MODE_CD_TITLE);
    expect_line(4, "Abbey Road");
    EXPECT_EQ(v.attr(5, 1), 5);
    EXPECT_EQ(v.app().screen.foreground, 7);  // the colours are given back
}

TEST_F(LargeTitleTest, WithoutAnInformationFileTheDefaultTitlesShow) {
    enter(MODE_TRACK);
    expect_line(4, "Track 1");
    enter(MODE_CD_TITLE);
    expect_line(4, "CD218267.CD");
}

TEST_F(LargeTitleTest, WrapsAtBlanksAndCutsAWordWiderThanTheBox) {
    const std::string word15 = "ABCDEFGHIJKLMNO";  // 30 columns
    v.app().disc.track_titles[1] = word15 + " " + word15 + " " + word15;
    enter(MODE_TRACK);
    expect_line(4, word15 + " " + word15);
    expect_line(7, word15);

    // 45 letters: the 40 that fit are shown, the rest of the word is lost, the next word goes on.
    const std::string word45 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
    v.app().disc.track_titles[1] = word45 + " next";
    p.redraw = true;
    v.draw_pass();
    expect_line(4, word45.substr(0, 40), 80);  // the fortieth letter ends at the edge
    expect_line(7, "next");
}

TEST_F(LargeTitleTest, TheBoxEndsAboveTheLastRowOfTheWorkArea) {
    // Work area rows 4 to 20; the box to row 19 holds five lines of three rows (4, 7, ... 16).
    auto word = [](int k) { return std::string(15, static_cast<char>('a' + k)); };
    std::string title = word(0);
    for (int k = 1; k < 12; ++k) title += " " + word(k);
    v.app().disc.track_titles[1] = title;
    enter(MODE_TRACK);
    v.mark(19, 1, "keep");
    v.mark(20, 1, "keep");
    p.redraw = true;
    v.draw_pass();
    expect_line(4, word(0) + " " + word(1));
    expect_line(16, word(8) + " " + word(9));
    EXPECT_EQ(v.cells(19, 1, 4), "keep");  // a sixth line does not fit
    EXPECT_EQ(v.cells(20, 1, 4), "keep");

    // With the panel hidden the work area reaches row 25 and the box row 24: seven lines.
    v.app().layout.work_rows = 22;
    v.mark(25, 1, "keep");
    std::string letters;
    for (int k = 0; k < 140; ++k) letters += std::string(k ? " " : "") + static_cast<char>('a' + k % 26);
    v.app().disc.track_titles[1] = letters;
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(v.cells(22, 1, 6), "qq  rr");  // twenty letters a line: the seventh starts with the 121st
    EXPECT_EQ(v.cells(25, 1, 4), "keep");
}

TEST_F(LargeTitleTest, DrawsOnlyWhenTheViewChanged) {
    v.app().disc.track_titles[1] = "One";
    v.app().disc.track_titles[2] = "Two";
    enter(MODE_TRACK);
    v.mark(10, 10, "x");
    v.draw_pass();
    EXPECT_EQ(v.cells(10, 10, 1), "x");
    p.current_track = 2;  // a new track redraws
    v.draw_pass();
    expect_line(4, "Two");
    EXPECT_EQ(v.cells(10, 10, 1), " ");
}

TEST_F(LargeTitleTest, ATrackOutsideTheTitleTableShowsNothing) {
    v.mark(4, 1, "x");
    p.current_track = 0;
    enter(MODE_TRACK);
    expect_line(4, "");
    p.current_track = 500;
    p.redraw = true;
    v.draw_pass();
    expect_line(4, "");
}

TEST_F(LargeTitleTest, ACharacterTheFontLacksComesFromUnifontWhichIsReadOnlyThen) {
    App& app = v.app();
    app.font.unifont = &app.unifont;
    app.disc.track_titles[1] = "Hey Jude";
    enter(MODE_TRACK);
    EXPECT_FALSE(app.unifont.read);
    // Σ, which the letter font lacks.
    app.disc.track_titles[1] = "Cap\u03A3";
    enter(MODE_TRACK);
    ASSERT_TRUE(app.unifont.read);
    const std::array<std::string, UNIFONT_ROWS> e = unifont_cells(unifont_glyph(app.unifont, U'Σ'), 3, 4);
    ASSERT_NE(e[0] + e[1] + e[2], std::string(12, ' '));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(v.cells(4 + r, 7, 4), e[static_cast<size_t>(r)]) << r;
}
