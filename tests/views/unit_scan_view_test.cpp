#include "views/unit_scan_view.hpp"

#include <gtest/gtest.h>

#include "core/timer_state.hpp"
#include "core/view_state.hpp"
#include "platform/screen/text_screen.hpp"
#include "support/test_rig.hpp"
#include "tui/work_area.hpp"
#include "views/view_framework.hpp"

namespace {
struct UnitScanTest : ::testing::Test {
    TestRig rig{"{dir}/a.disc;{dir}/b.disc"};
    ViewState views;
    TimerState timers;
    void SetUp() override {
        rig.write_file("a.disc", "00:02:00\n03:00:00\nleadout 09:00:00\n");
        rig.write_file("b.disc", "00:02:00\nleadout 20:00:00\n");
        rig.start();
        rig.pass();
        rig.app->player.display_mode = MODE_UNIT_SCAN;
    }
    PlayerState& p() { return rig.app->player; }
    void draw_pass() {
        draw_view(*rig.app, views, timers);
        p().shown_track = p().current_track;
        p().shown_mode = p().display_mode;
        p().redraw = false;
    }
};
}  // namespace

TEST_F(UnitScanTest, ListsEveryDriveBelowTheTitleOncePerEntry) {
    App& app = *rig.app;
    draw_pass();
    TextScreen want;
    screen_init(want, 25);
    PlayerState scratch;
    clear_work_area(want, app.layout, app.font, scratch, "Unit Scan");
    for (int row = 5; row <= 10; ++row) EXPECT_EQ(screen_row_codes(app.screen, row), screen_row_codes(want, row)) << row;
    EXPECT_NE(rig.row(11).find("(D:)"), std::string::npos) << rig.row(11);
    EXPECT_NE(rig.row(12).find("(E:)"), std::string::npos) << rig.row(12);
    EXPECT_EQ(rig.row(13), std::string(80, ' '));
    EXPECT_FALSE(p().redraw);
    // Later passes leave the list alone, even when the track changes.
    screen_locate(app.screen, 15, 1);
    screen_print(app.screen, "kept");
    p().current_track = 2;
    draw_pass();
    EXPECT_EQ(rig.row(15).substr(0, 4), "kept");
}

TEST_F(UnitScanTest, TheCurrentDiscStaysIdentified) {
    App& app = *rig.app;
    const std::string idnum = app.disc.idnum;
    ASSERT_FALSE(idnum.empty());
    app.disc.disc_title = "First disc";
    app.playlist.programmed = true;
    draw_pass();
    EXPECT_EQ(app.disc.idnum, idnum);
    EXPECT_EQ(app.disc.disc_title, "First disc");
    EXPECT_TRUE(app.playlist.programmed);
    EXPECT_EQ(p().drive, p().first_drive);
}

TEST_F(UnitScanTest, ANewRedrawScansAgain) {
    draw_pass();
    screen_locate(rig.app->screen, 11, 1);
    screen_print(rig.app->screen, std::string(80, 'x'));
    p().redraw = true;
    draw_pass();
    EXPECT_NE(rig.row(11).find("(D:)"), std::string::npos) << rig.row(11);
}
