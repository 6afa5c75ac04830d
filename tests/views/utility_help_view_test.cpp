#include "views/utility_help_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/view_fixtures.hpp"

namespace {
struct UtilityHelpTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
    void SetUp() override { p.display_mode = MODE_UTILITY_HELP; }
};
}  // namespace

TEST_F(UtilityHelpTest, ShowsTheFrameStepOfEveryPass) {
    v.views.last_frames = 100;
    p.position.disc_frames = 175;
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 50, 24), "CD Frame Accuracy: 75   ");
    EXPECT_EQ(v.attr(4, 50), 7);
    p.position.disc_frames = 190;
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 50, 24), "CD Frame Accuracy: 15   ");
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 50, 24), "CD Frame Accuracy:  0   ");
    p.position.disc_frames = 180;  // a search backward
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 50, 24), "CD Frame Accuracy:-10   ");
}

TEST_F(UtilityHelpTest, ShowsTheXmcdIdentityOfTheDisc) {
    ASSERT_FALSE(v.app().disc.xmcd_id_text.empty());
    v.draw_pass();
    const std::string want = "XMCD ID= " + v.app().disc.xmcd_id_text;
    EXPECT_EQ(v.cells(5, 50, static_cast<int>(want.size())), want);
}

TEST_F(UtilityHelpTest, ShowsTheFreedbAndMusicBrainzIdsBelowIt) {
    v.app().disc.freedb_id = "7c0b5e0c";
    v.app().disc.musicbrainz_id = "Eaq6hK2pfyjLR8hEPK76r795c2g-";
    v.draw_pass();
    EXPECT_EQ(v.cells(6, 50, 28), "FREEDB ID= 7c0b5e0c         ");
    EXPECT_EQ(v.cells(7, 50, 15), "MUSICBRAINZ ID=");
    EXPECT_EQ(v.cells(8, 50, 28), "Eaq6hK2pfyjLR8hEPK76r795c2g-");
    // Another disc's shorter IDs leave nothing of the old ones.
    v.app().disc.freedb_id = "";
    v.app().disc.musicbrainz_id = "";
    v.draw_pass();
    EXPECT_EQ(v.cells(6, 50, 28), "FREEDB ID=                  ");
    EXPECT_EQ(v.cells(8, 50, 28), std::string(28, ' '));
}

TEST_F(UtilityHelpTest, ThePendingEventIsShownOnEntry) {
    v.timers.event_time = "12:30:00";
    v.timers.event_track = 5;
    v.timers.event_mode = 3;
    v.draw_pass();
    const std::string want = "Time...: 12:30:00  Track: 5  Display Mode: 3";
    EXPECT_EQ(v.cells(20, 20, static_cast<int>(want.size())), want);
    EXPECT_EQ(v.attr(20, 20), 15);  // "Time...:"
    EXPECT_EQ(v.attr(20, 29), 7);   // the time
    EXPECT_EQ(v.attr(20, 39), 15);  // "Track:"
    EXPECT_EQ(v.attr(20, 64), 7);   // the mode
    EXPECT_EQ(v.app().screen.foreground, 7);
    EXPECT_EQ(v.app().screen.background, 0);
}

TEST_F(UtilityHelpTest, AStopEventShowsMinusOne) {
    v.timers.event_time = "-30";
    v.timers.event_track = -1;
    EXPECT_EQ(event_readout(v.app(), v.timers), "$Time...:# -30$  Track:#-1$  Display Mode:# 0");
}

TEST_F(UtilityHelpTest, NoEventNoReadout) {
    v.draw_pass();
    EXPECT_EQ(v.cells(20, 20, 61), std::string(61, ' '));
}

TEST_F(UtilityHelpTest, TheScreenIsClearedOnlyOnEntry) {
    v.draw_pass();
    v.mark(11, 60);
    v.draw_pass();
    EXPECT_EQ(v.ch(11, 60), 254);
    p.display_mode = MODE_PLAYLIST;
    v.draw_pass();
    p.display_mode = MODE_UTILITY_HELP;
    v.mark(11, 60);
    v.draw_pass();
    EXPECT_EQ(v.ch(11, 60), ' ');
}
