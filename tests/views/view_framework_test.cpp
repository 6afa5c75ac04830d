#include "views/view_framework.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/view_fixtures.hpp"
#include "tui/draw.hpp"

namespace {
struct ViewFrameworkTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
};
}  // namespace

TEST_F(ViewFrameworkTest, AViewHasChangedWhenARedrawIsAskedOrTheTrackMoved) {
    struct Case {
        bool redraw;
        int16_t current, shown;
        bool changed;
    };
    const Case cases[] = {{false, 3, 3, false}, {true, 3, 3, true}, {false, 4, 3, true}, {false, 3, -1, true}};
    for (const Case& c : cases) {
        p.redraw = c.redraw;
        p.current_track = c.current;
        p.shown_track = c.shown;
        EXPECT_EQ(view_changed(p), c.changed) << c.redraw << " " << c.current << " " << c.shown;
    }
}

TEST_F(ViewFrameworkTest, AModeChangeClearsTheWorkAreaOnce) {
    p.display_mode = MODE_LYRICS;  // a mode without a view of its own yet: only the clearing shows
    v.mark(4, 10);
    v.mark(20, 70);
    v.mark(3, 5);   // above the work area
    v.mark(21, 5);  // the panel
    v.draw_pass();
    EXPECT_EQ(v.ch(4, 10), ' ');
    EXPECT_EQ(v.ch(20, 70), ' ');
    EXPECT_EQ(v.ch(3, 5), 254);
    EXPECT_EQ(v.ch(21, 5), 254);
    // The next pass in the same mode leaves the work area alone.
    v.mark(10, 10);
    v.draw_pass();
    EXPECT_EQ(v.ch(10, 10), 254);
}

TEST_F(ViewFrameworkTest, TheClearingUsesGreyOnBlackAndAsksTheViewToDrawInFull) {
    screen_color(v.app().screen, 15, 1);
    p.display_mode = MODE_SCOPE;
    p.redraw = false;
    draw_view(v.app(), v.views, v.timers);
    EXPECT_EQ(v.attr(10, 40), 0x07);
    EXPECT_TRUE(p.redraw);
    EXPECT_EQ(p.shown_mode, -1);
}

TEST_F(ViewFrameworkTest, EveryModeAndOneBeyondDrawsWithoutHarm) {
    for (int mode = 0; mode <= 18; ++mode) {
        p.display_mode = static_cast<int16_t>(mode);
        v.draw_pass();
        v.draw_pass();
    }
    EXPECT_EQ(v.cells(1, 2, 6), "DISC: ");  // the frame above the work area is untouched
}

TEST_F(ViewFrameworkTest, ScrollArrowsNeedAMouse) {
    draw_scroll_arrows(v.app());
    EXPECT_EQ(v.ch(4, 1), ' ');
    EXPECT_EQ(v.ch(5, 1), ' ');
    p.mouse_present = true;
    draw_scroll_arrows(v.app());
    EXPECT_EQ(v.ch(4, 1), 24);
    EXPECT_EQ(v.ch(5, 1), 25);
    EXPECT_EQ(v.attr(4, 1), 11);
    EXPECT_EQ(v.attr(5, 1), 11);
}

TEST_F(ViewFrameworkTest, TheCalendarShowsTheClockLargeOnlyWithThePanelHidden) {
    App& app = v.app();
    p.display_mode = MODE_CALENDAR;
    v.draw_pass();
    EXPECT_EQ(v.cells(21, 1, 3), "<|O");  // the panel's progress bar, untouched
    p.full_screen = 1;
    v.draw_pass();
    // The same text drawn by the toolkit on a screen of its own is what the view must show.
    TextScreen want;
    screen_init(want, 25);
    screen_color(want, 5, 0);
    big_text(want, app.font, app.layout.panel_row, -2, 0, 0, v.rig.clock.time_of_day());
    for (int row = 21; row <= 24; ++row) {
        // The big text owns columns 2 to 79 of its rows.
        EXPECT_EQ(screen_row_codes(app.screen, row).substr(1, 78), screen_row_codes(want, row).substr(1, 78)) << row;
        for (int column = 2; column <= 79; ++column) {
            if (screen_cell(want, row, column).code() != ' ') {
                ASSERT_EQ(v.attr(row, column), 5) << row << "," << column;
            }
        }
    }
    EXPECT_NE(screen_row_codes(want, 21).substr(1, 78), std::string(78, ' '));
}
