#include "views/lyrics_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "player/main_loop.hpp"
#include "support/lyric_fixtures.hpp"

namespace {
constexpr uint8_t BLOCK = 254, ARROW = 16;
constexpr uint8_t GREY = 0x07, YELLOW = 0x0E, RED = 0x04, GREEN = 0x0A;

struct LyricsViewTest : ::testing::Test {
    LyricRig r;
    // Starts track 1 in the Lyrics view with `lines` as its lyrics file, loaded and drawn at frame 0.
    void start(const std::vector<std::string>& lines) {
        r.write_lyrics(1, "; TITLE: Track 1\r\n" + lyric_file(lines));
        r.play(1, MODE_LYRICS);
        r.pass(2);
        ASSERT_EQ(r.store.lyrics_track, 1);
    }
    // Lines "Line k" at k x `step` frames.
    void start_numbered(int count, int32_t step) {
        std::vector<std::string> lines;
        for (int k = 1; k <= count; ++k) lines.push_back(timed_line(k * step, "Line " + std::to_string(k)));
        start(lines);
    }
    std::string text(int row, int length = 20) { return r.cells(row, 1, length); }
    void expect_line(int row, const std::string& shown, uint8_t colour) {
        std::string want = shown;
        want.resize(80, ' ');
        EXPECT_EQ(text(row, 80), want) << row;
        EXPECT_EQ(r.attr(row, 3), colour) << row;
        EXPECT_EQ(r.attr(row, 80), colour) << row;
    }
    void expect_marker(int row, uint8_t ch, uint8_t colour) {
        EXPECT_EQ(r.ch(row, 1), ch) << row;
        EXPECT_EQ(r.attr(row, 1), colour) << row;
    }
};
}  // namespace

TEST_F(LyricsViewTest, StaysBlankWhilePlayIsNotActive) {
    r.write_lyrics(1, lyric_file({timed_line(150, "Never shown")}));
    r.show(MODE_LYRICS);
    r.pass(2);
    r.v.mark(5, 3, "#");
    r.pass(3);
    EXPECT_EQ(r.player().play_active, 0);
    EXPECT_EQ(r.view.lyric_line, LYRIC_RESYNC);
    EXPECT_EQ(text(5, 3), "  #");
    EXPECT_EQ(text(4, 80), std::string(80, ' '));
}

TEST_F(LyricsViewTest, LinesTurnYellowAsThePositionPassesTheirTimes) {
    start({timed_line(150, "First"), timed_line(300, "Second"), timed_line(450, "Third"), timed_line(4500, "Far")});
    EXPECT_EQ(r.view.lyric_line, 0);
    EXPECT_EQ(r.view.page_top, 0);
    // Line 0 stands on the first row, so the line to come is on the second.
    expect_line(4, "", YELLOW);
    expect_marker(5, BLOCK, RED);
    EXPECT_EQ(text(5, 7), "\xFE First");
    expect_line(6, "  Second", GREY);
    expect_line(8, "  Far", GREY);
    expect_line(9, "", GREY);

    r.at_frame(100);
    r.pass();
    expect_marker(5, BLOCK, YELLOW);
    r.at_frame(140);
    r.pass();
    expect_marker(5, ARROW, GREEN);
    // The pass that finds the position at the line's time shows it.
    r.at_frame(150);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 1);
    expect_line(5, "  First", YELLOW);
    EXPECT_EQ(r.attr(5, 1), YELLOW);
    expect_line(6, "  Second", GREY);
    r.pass();
    expect_marker(6, BLOCK, RED);

    // Two lines passed at once are reached one per pass.
    r.at_frame(460);
    r.pass();
    expect_line(6, "  Second", YELLOW);
    expect_line(7, "  Third", GREY);
    r.pass();
    expect_line(7, "  Third", YELLOW);
    EXPECT_EQ(r.view.lyric_line, 3);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 3);
    expect_marker(8, BLOCK, RED);
}

TEST_F(LyricsViewTest, EnteringMidSongStartsThePageAtTheLineReached) {
    r.write_lyrics(1, lyric_file({timed_line(150, "First"), timed_line(300, "Second"), timed_line(450, "Third")}));
    r.play(1, MODE_PLAYLIST);
    r.pass(2);
    r.at_frame(320);
    r.pass();
    r.show(MODE_LYRICS);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 2);
    EXPECT_EQ(r.view.page_top, 2);
    EXPECT_EQ(r.app().views.first_line, 2);
    expect_line(4, "  Second", YELLOW);
    EXPECT_EQ(text(5, 7), "\xFE Third");
    expect_marker(5, BLOCK, RED);
}

TEST_F(LyricsViewTest, UntimedLyricsListEveryLineInGreyUnderARedMarker) {
    start({"Row, row, row", "your boat", "gently"});
    r.at_frame(5000);
    r.pass(3);
    EXPECT_EQ(r.view.lyric_line, 0);
    expect_marker(5, BLOCK, RED);
    EXPECT_EQ(text(5, 15), "\xFE Row, row, row");
    expect_line(6, ". your boat", GREY);
    expect_line(7, ". gently", GREY);
    expect_line(8, "", GREY);
}

TEST_F(LyricsViewTest, AfterTheLastLineTheMarkerStaysRedUnderIt) {
    start({timed_line(150, "One"), timed_line(300, "Two")});
    r.at_frame(400);
    r.pass(4);
    EXPECT_EQ(r.view.lyric_line, 2);
    expect_line(6, "  Two", YELLOW);
    expect_marker(7, BLOCK, RED);
}

TEST_F(LyricsViewTest, TwoLinesWithTheSameTimeAreReachedInTwoPasses) {
    start({timed_line(150, "Same A"), timed_line(150, "Same B"), timed_line(300, "Later")});
    r.at_frame(200);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 1);
    expect_line(6, "  Same B", GREY);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 2);
    expect_line(6, "  Same B", YELLOW);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 2);
    expect_marker(7, BLOCK, RED);
}

TEST_F(LyricsViewTest, HyphensAndNotesAfterAnAtSignAreNotShown) {
    start({timed_line(150, "Hap-py birth-day@1st beat"), timed_line(300, "to you-@")});
    EXPECT_EQ(text(5, 80), "\xFE Happy birthday" + std::string(64, ' '));
    expect_line(6, "  to you", GREY);
    r.at_frame(150);
    r.pass();
    expect_line(5, "  Happy birthday", YELLOW);
}

TEST_F(LyricsViewTest, AWorkAreaOf21RowsTurnsThePageTwentyLinesBelowItsTop) {
    r.player().full_screen = 1;
    r.app().layout.work_rows = 21;
    start_numbered(30, 100);
    r.at_frame(3050);
    r.pass(20);
    EXPECT_EQ(r.view.lyric_line, 20);
    EXPECT_EQ(r.view.page_top, 0);
    expect_line(24, "  Line 20", YELLOW);
    r.pass();
    EXPECT_EQ(r.view.page_top, 20);
    expect_line(4, "  Line 20", YELLOW);
    expect_line(5, "  Line 21", YELLOW);
    expect_line(6, "  Line 22", GREY);
    expect_line(14, "  Line 30", GREY);
    expect_line(15, "", GREY);
}

TEST_F(LyricsViewTest, AShortForwardSearchCatchesUpOneLinePerPass) {
    start_numbered(10, 100);
    r.seek(650);
    for (int16_t k = 1; k <= 6; ++k) {
        r.pass();
        EXPECT_EQ(r.view.lyric_line, k);
    }
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 6);
    expect_marker(11, BLOCK, YELLOW);
}

TEST_F(LyricsViewTest, BackAtTheAPointThePageStartsAtTheLineBeforeIt) {
    start_numbered(10, 100);
    r.at_frame(950);
    r.pass(9);
    r.view.lyric_line = LYRIC_RESYNC;
    r.pass();
    ASSERT_EQ(r.view.page_top, 9);
    r.seek(250);
    rewind_lyrics(r.view, 3);
    r.player().redraw = true;
    r.pass();
    EXPECT_EQ(r.view.page_top, 2);
    expect_line(4, "  Line 2", YELLOW);
    expect_marker(5, BLOCK, YELLOW);
    r.at_frame(300);
    r.pass();
    expect_line(5, "  Line 3", YELLOW);
}

TEST_F(LyricsViewTest, NoLineIsReachedWhileTheDriveIsAlreadyInTheNextTrack) {
    start({timed_line(150, "Early"), timed_line(8990, "Last words")});
    r.at_frame(8000);
    r.pass();
    ASSERT_EQ(r.view.lyric_line, 1);
    // Track 1 ends at frame 9000: the drive has moved on by the time the view looks.
    r.at_frame(9050);
    r.pass();
    EXPECT_EQ(r.view.lyric_line, 1);
}

TEST(LyricsModeChange, LeavingResynchronisesAndEnteringAfterTheCatalogReloads) {
    LyricStore store;
    LyricView view;
    view.lyric_line = 7;
    store.lyrics_track = LYRICS_CATALOG;
    lyrics_mode_change(store, view, MODE_LYRICS);
    EXPECT_EQ(view.lyric_line, 7);
    EXPECT_EQ(store.lyrics_track, LYRICS_RELOAD);
    store.lyrics_track = 4;
    lyrics_mode_change(store, view, MODE_KARAOKE);
    EXPECT_EQ(store.lyrics_track, 4);
    EXPECT_EQ(view.lyric_line, 7);
    store.lyrics_track = LYRICS_CATALOG;
    lyrics_mode_change(store, view, MODE_CATALOG);
    EXPECT_EQ(view.lyric_line, LYRIC_RESYNC);
    EXPECT_EQ(store.lyrics_track, LYRICS_CATALOG);
}

TEST(RewindLyrics, GoesToTheLineBeforeTheOneReachedAtA) {
    LyricView view;
    view.lyric_line = 9;
    rewind_lyrics(view, 0);
    EXPECT_EQ(view.lyric_line, 9);
    rewind_lyrics(view, 4);
    EXPECT_EQ(view.lyric_line, 3);
}

TEST(FindLyricLine, LeavesACatalogAlone) {
    LyricRig r;
    r.store.time[1] = 0;
    r.store.time[2] = 0;
    r.store.count = 2;
    r.app().views.first_line = 9;
    find_lyric_line(r.app(), r.store, r.view);
    EXPECT_EQ(r.view.lyric_line, 0);
    EXPECT_EQ(r.app().views.first_line, 1);
}
