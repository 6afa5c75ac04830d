#include "views/karaoke_view.hpp"

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "player/main_loop.hpp"
#include "support/lyric_fixtures.hpp"
#include "tui/draw.hpp"

namespace {
constexpr uint8_t BLOCK = 254, ARROW = 16;
constexpr int KTEXT = 14, KBACK = 1;
constexpr uint8_t KARAOKE = KBACK << 4 | KTEXT;
// On yellow text the words sung turn bright white.
constexpr int SUNG = 15;
constexpr int BOTTOM = 20;  // the last row of the 17-row work area
constexpr int BOX_TOP = 4, BOX_BOTTOM = 19;

struct KaraokeViewTest : ::testing::Test {
    LyricRig r;
    void SetUp() override {
        r.app().settings.numeric[SET_KTEXT].value = KTEXT;
        r.app().settings.numeric[SET_KBACK].value = KBACK;
    }
    void start(const std::vector<std::string>& lines) {
        r.write_lyrics(1, lyric_file(lines));
        r.play(1, MODE_KARAOKE);
        r.pass(2);
        ASSERT_EQ(r.store.lyrics_track, 1);
    }
    // The large-text box as `text` in the karaoke colours would leave it on a cleared screen.
    void expect_big(const std::string& text) {
        TextScreen want;
        screen_init(want, 25);
        screen_color(want, KTEXT, KBACK);
        big_text(want, r.app().font, BOX_TOP, 1, 80, BOX_BOTTOM, text);
        for (int row = BOX_TOP; row <= BOX_BOTTOM; ++row) {
            EXPECT_EQ(screen_row_codes(r.app().screen, row), screen_row_codes(want, row)) << text << " row " << row;
            for (int column = 1; column <= 80; ++column)
                ASSERT_EQ(screen_cell(r.app().screen, row, column).attr, screen_cell(want, row, column).attr)
                    << text << " at " << row << "," << column;
        }
    }
    // The same, with the glyphs of the first `sung` characters in the highlight colour.
    void expect_sung(const std::string& text, size_t sung) {
        TextScreen want;
        screen_init(want, 25);
        screen_color(want, KTEXT, KBACK);
        big_text_lit(want, r.app().font, BOX_TOP, 1, 80, BOX_BOTTOM, text, sung, SUNG);
        for (int row = BOX_TOP; row <= BOX_BOTTOM; ++row)
            for (int column = 1; column <= 80; ++column)
                ASSERT_EQ(screen_cell(r.app().screen, row, column), screen_cell(want, row, column))
                    << text << " sung " << sung << " at " << row << "," << column;
    }
    void expect_next(const std::string& text) {
        std::string want = text;
        want.resize(77, ' ');
        EXPECT_EQ(r.cells(BOTTOM, 3, 77), want);
        EXPECT_EQ(r.attr(BOTTOM, 3), 0x07);
    }
};
}  // namespace

TEST_F(KaraokeViewTest, StaysBlankWhilePlayIsNotActive) {
    r.write_lyrics(1, lyric_file({timed_line(150, "Never shown")}));
    r.show(MODE_KARAOKE);
    r.pass(3);
    for (int row = 4; row <= BOTTOM; ++row) EXPECT_EQ(r.cells(row, 1, 80), std::string(80, ' ')) << row;
}

TEST_F(KaraokeViewTest, ShowsTheCurrentLineLargeAndTheNextOneUnderIt) {
    start({timed_line(150, "First line"), timed_line(300, "Sec-ond"), timed_line(450, ""), timed_line(600, "."),
           timed_line(750, "Fifth")});
    // Before the first line: the box is clear and the first line waits on the last row.
    EXPECT_EQ(r.view.lyric_line, 0);
    expect_next("First line");
    for (int row = BOX_TOP; row <= BOX_BOTTOM; ++row) EXPECT_EQ(r.cells(row, 1, 80), std::string(80, ' ')) << row;

    r.at_frame(150);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 1);
    expect_big("First line");
    expect_next("Second");
    r.at_frame(300);
    r.pass();
    expect_big("Second");
    expect_next("");
    // An empty line leaves the line before it standing.
    r.at_frame(450);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 3);
    expect_big("Second");
    expect_next(".");
    // A line of "." clears the box.
    r.at_frame(600);
    r.pass();
    expect_big("");
    EXPECT_EQ(r.attr(BOX_TOP, 1), KARAOKE);
    expect_next("Fifth");
}

TEST_F(KaraokeViewTest, SwitchingFromTheLyricsViewShowsTheLineReached) {
    r.write_lyrics(1, lyric_file({timed_line(150, "First"), timed_line(300, "Second"), timed_line(450, "Third")}));
    r.play(1, MODE_LYRICS);
    r.pass(2);
    r.at_frame(320);
    r.pass(3);
    r.show(MODE_KARAOKE);
    ASSERT_EQ(r.view.lyric_line, 2);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 2);
    expect_big("Second");
    expect_next("Third");
}

TEST_F(KaraokeViewTest, TheMarkerColourFollowsTheFramesLeft) {
    start({timed_line(3000, "Only line")});
    struct Case {
        int32_t left;
        uint8_t ch, attr;
    };
    const Case cases[] = {{2000, BLOCK, 0x04}, {76, BLOCK, 0x04}, {75, BLOCK, 0x0E},
                          {20, BLOCK, 0x0E},   {19, ARROW, 0x0A}, {1, ARROW, 0x0A}};
    for (const Case& c : cases) {
        r.at_frame(3000 - c.left);
        r.pass();
        EXPECT_EQ(r.view.lyric_line, 0) << c.left;
        EXPECT_EQ(r.ch(BOTTOM, 1), c.ch) << c.left;
        EXPECT_EQ(r.attr(BOTTOM, 1), c.attr) << c.left;
    }
    r.at_frame(3000);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 1);
    expect_big("Only line");
    r.pass();
    EXPECT_EQ(r.ch(BOTTOM, 1), BLOCK);
    EXPECT_EQ(r.attr(BOTTOM, 1), 0x04);
}

TEST_F(KaraokeViewTest, LinesWithTheSameTimeAreShownOnePerPass) {
    start({timed_line(150, "One"), timed_line(150, "Two"), timed_line(900, "Three")});
    r.at_frame(160);
    r.pass();
    expect_big("One");
    expect_next("Two");
    r.pass();
    expect_big("Two");
    expect_next("Three");
}

TEST_F(KaraokeViewTest, EachWordOfTheLargeLineTakesTheHighlightWhenItsTimeComes) {
    start({timed_line(150, "Hel-lo big world"), word_times_line({0, 15, 40, 60}), timed_line(600, "Plain line")});
    // The first word starts with its line; each later one on the pass its time is reached.
    const std::pair<int32_t, size_t> moments[] = {{150, 3}, {164, 3}, {165, 6}, {189, 6}, {190, 10}, {210, 15}};
    for (const auto& [frame, sung] : moments) {
        r.at_frame(frame);
        r.pass();
        expect_sung("Hello big world", sung);
    }
    r.pass(2);
    expect_sung("Hello big world", 15);
    // A line without word times is drawn as it always was.
    r.at_frame(600);
    r.pass();
    expect_big("Plain line");
}

TEST_F(KaraokeViewTest, ComingBackToAWordTimedLineShowsTheWordsSungSoFar) {
    start({timed_line(150, "one two three"), word_times_line({0, 30, 60})});
    r.at_frame(200);
    r.pass();
    expect_sung("one two three", 8);
    r.show(MODE_LYRICS);
    r.pass();
    r.show(MODE_KARAOKE);
    r.at_frame(215);
    r.pass(2);
    expect_sung("one two three", 13);
}

TEST(KaraokeSungColour, IsYellowUnlessTheTextIsYellowAlready) {
    ViewRig v;
    for (const auto& [text, sung] : {std::pair{7, 14}, std::pair{15, 14}, std::pair{14, 15}}) {
        v.app().settings.numeric[SET_KTEXT].value = static_cast<int16_t>(text);
        EXPECT_EQ(karaoke_sung_colour(v.app()), sung) << text;
    }
}
