#include "views/track_list_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "player/status_panel.hpp"
#include "support/test_rig.hpp"
#include "support/view_fixtures.hpp"

namespace {
// The fixture's track lengths, start times and times left on the disc, as "MM:SS".
const char* const LENGTHS[] = {"04:08", "03:34", "03:17", "04:17", "03:41", "03:39",
                               "03:32", "03:46", "04:44", "04:25", "04:11", "05:10"};

struct TrackListTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
    void SetUp() override {
        p.display_mode = MODE_CD_INFO;
        p.current_track = 3;
        for (int t = 1; t <= 12; ++t) v.app().disc.track_titles[static_cast<size_t>(t)] = "Title " + std::to_string(t);
    }
};

struct TrackListScrollTest : ::testing::Test {
    // One track more than the 17 rows of the work area.
    ViewRig v{even_disc(18, 60)};
    PlayerState& p = v.player();
    void SetUp() override { p.display_mode = MODE_CD_INFO; }
};
}  // namespace

TEST_F(TrackListTest, ListsTwelveTracksWithTheirLengths) {
    v.draw_pass();
    for (int t = 1; t <= 12; ++t) {
        std::string title = "Title " + std::to_string(t);
        title.resize(64, ' ');
        char number[8];
        std::snprintf(number, sizeof number, "%3d.", t);
        EXPECT_EQ(v.cells(3 + t, 1, 78), std::string(number) + "  " + LENGTHS[t - 1] + " - " + title) << t;
    }
    for (int row = 16; row <= 20; ++row) EXPECT_EQ(v.cells(row, 1, 80), std::string(80, ' ')) << row;
}

TEST_F(TrackListTest, TheCurrentTrackStandsOutInItsTimeAndTitle) {
    v.app().disc.has_lyrics[5] = 1;
    v.draw_pass();
    struct Expect {
        int column;
        uint8_t current, other;
    };
    // Number, time, lyric mark and title colours of track 3 (current) and track 4.
    const Expect columns[] = {{1, 15, 15}, {4, 15, 15}, {6, 15, 7}, {11, 15, 7}, {13, 15, 7}, {15, 14, 7}, {78, 14, 7}};
    for (const Expect& e : columns) {
        EXPECT_EQ(v.attr(6, e.column), e.current) << e.column;
        EXPECT_EQ(v.attr(7, e.column), e.other) << e.column;
    }
    // Track 5 has lyrics: " * " in light red.
    EXPECT_EQ(v.cells(8, 12, 3), " * ");
    EXPECT_EQ(v.attr(8, 13), 12);
    EXPECT_EQ(v.cells(7, 12, 3), " - ");
}

TEST_F(TrackListTest, ProgrammedPlayMarksTheTracksItUses) {
    PlayList& list = v.app().playlist;
    list.programmed = true;
    list.track_uses.fill(0);
    list.track_uses[2] = 1;
    list.track_uses[4] = 3;
    v.draw_pass();
    EXPECT_EQ(v.cells(5, 5, 1), "+");
    EXPECT_EQ(v.attr(5, 5), 3);
    EXPECT_EQ(v.cells(7, 5, 1), "*");
    EXPECT_EQ(v.attr(7, 5), 3);
    EXPECT_EQ(v.cells(4, 5, 1), " ");
    // Without programmed play the uses are not shown.
    list.programmed = false;
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(v.cells(5, 5, 1), " ");
}

TEST_F(TrackListTest, TheTimeColumnFollowsTheTimeDisplay) {
    // Track 2 starts at frame 18633 and lasts 16104 frames; the disc is 218267 frames long.
    const std::pair<int16_t, std::string> cases[] = {{1, " 03:34"}, {2, " 03:34"}, {3, " 04:08"},
                                                     {4, " 44:21"}, {5, " 16104"}, {6, " 18633"}};
    for (const auto& [mode, text] : cases) {
        p.time_display = mode;
        EXPECT_EQ(track_time_text(v.app(), 2), text) << mode;
    }
    p.time_display = 6;
    EXPECT_EQ(track_time_text(v.app(), 1), "     0");
    p.time_display = 4;
    EXPECT_EQ(track_time_text(v.app(), 12), " 05:10");
}

TEST_F(TrackListTest, ChangingTheTimeDisplayRedrawsTheList) {
    v.draw_pass();
    v.mark(4, 30, "x");
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 30, 1), "x");  // nothing changed: nothing drawn
    p.time_display = 3;
    v.draw_pass();
    EXPECT_EQ(v.cells(5, 6, 6), " 04:08");
    EXPECT_EQ(v.cells(4, 30, 1), " ");
}

TEST_F(TrackListTest, AListThatFitsStartsAtTrackOneAndHasNoArrows) {
    p.mouse_present = true;
    p.current_track = 12;
    v.draw_pass();
    EXPECT_EQ(v.views.first_line, 1);
    EXPECT_EQ(v.cells(4, 1, 4), "  1.");
    EXPECT_EQ(v.attr(4, 1), 15);
}

TEST_F(TrackListScrollTest, ExactlyTheWorkAreaDoesNotScroll) {
    ViewRig fits(even_disc(17, 60));
    fits.player().display_mode = MODE_CD_INFO;
    fits.player().mouse_present = true;
    fits.player().current_track = 17;
    fits.draw_pass();
    EXPECT_EQ(fits.views.first_line, 1);
    EXPECT_EQ(fits.cells(4, 1, 4), "  1.");
    EXPECT_EQ(fits.cells(20, 1, 4), " 17.");
}

TEST_F(TrackListScrollTest, OneMoreTrackCentresTheCurrentTrack) {
    const std::pair<int16_t, int16_t> cases[] = {{1, 1}, {8, 1}, {9, 1}, {10, 2}, {11, 2}, {18, 2}, {0, 1}};
    for (const auto& [current, first] : cases) {
        p.current_track = current;
        p.redraw = true;
        v.draw_pass();
        EXPECT_EQ(v.views.first_line, first) << current;
        char number[8];
        std::snprintf(number, sizeof number, "%3d.", first);
        EXPECT_EQ(v.cells(4, 1, 4), number) << current;
        std::snprintf(number, sizeof number, "%3d.", first + 16);
        EXPECT_EQ(v.cells(20, 1, 4), number) << current;
    }
}

TEST_F(TrackListScrollTest, ScrollArrowsOverTheFirstColumnWithAMouse) {
    p.current_track = 10;
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 1, 4), "  2.");
    p.mouse_present = true;
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(v.ch(4, 1), 24);
    EXPECT_EQ(v.ch(5, 1), 25);
    EXPECT_EQ(v.attr(4, 1), 11);
    EXPECT_EQ(v.cells(4, 2, 3), " 2.");
}

TEST_F(TrackListScrollTest, ALongListInFullScreenUsesTheWholeArea) {
    ViewRig many(even_disc(40, 30));
    App& app = many.app();
    app.layout.work_rows = 22;  // the panel hidden: rows 4 to 25
    many.player().display_mode = MODE_CD_INFO;
    many.player().current_track = 40;
    many.draw_pass();
    EXPECT_EQ(many.views.first_line, 19);
    EXPECT_EQ(many.cells(25, 1, 4), " 40.");
}

TEST(TrackListNoDisc, AnEmptyDriveListsNoTracks) {
    TestRig rig("empty");
    rig.start();
    rig.app->player.display_mode = MODE_CD_INFO;
    request_refresh(*rig.app);
    rig.pass(2);
    for (int row = 4; row <= 20; ++row) EXPECT_EQ(rig.cells(row, 1, 80), std::string(80, ' ')) << row;
}
