#include "views/timer_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/view_fixtures.hpp"
#include "tui/draw.hpp"
#include "tui/work_area.hpp"
#include "views/view_framework.hpp"

namespace {
struct TimerViewTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
    void SetUp() override {
        p.display_mode = MODE_TIMER;
        v.rig.clock.advance(1000);  // a stopwatch started at 0 would be off
    }
    // The screen the toolkit draws for the same steps, to compare rows with.
    TextScreen expected(const std::string& title, const std::string& time) {
        App& app = v.app();
        TextScreen want;
        screen_init(want, 25);
        PlayerState scratch;
        if (!title.empty()) clear_work_area(want, app.layout, app.font, scratch, title);
        if (!time.empty()) {
            screen_color(want, 14, 0);
            big_text(want, app.font, 5, 52, 0, 0, time);
        }
        return want;
    }
};
}  // namespace

TEST(TimerViewText, ElapsedCountdownAndOff) {
    struct Case {
        double value, now;
        const char* text;
    };
    const Case cases[] = {
        {0, 5000, "00:00"},              // off
        {100, 165.4, "01:05"},           // stopwatch
        {100, 159.6, "01:00"},           // 59.6 seconds round to a whole minute
        {100, 100 + 125 * 60, "25:00"},  // only the last two digits of the minutes
        {-130, 100, "00:30"},            // countdown to 130
        {-130, 129.2, "00:01"},
        {-130, 130, "00:00"},
        {-130, 175, "00:00"},  // past the target: nothing left
    };
    for (const Case& c : cases) {
        TimerState timers;
        timers.timer_value = c.value;
        EXPECT_EQ(timer_text(timers, c.now), c.text) << c.value << " at " << c.now;
    }
}

TEST_F(TimerViewTest, EnteringClearsUnderTheTitleAndTheTimeFollowsOnTheNextPass) {
    v.timers.timer_value = v.rig.clock.now() - 65;
    p.redraw = true;
    draw_view(v.app(), v.views, v.timers);
    TextScreen want = expected("Timer:", "");
    for (int row = 4; row <= 20; ++row)
        EXPECT_EQ(screen_row_codes(v.app().screen, row), screen_row_codes(want, row)) << row;
    p.redraw = false;
    p.shown_mode = p.display_mode;
    v.draw_pass();
    want = expected("Timer:", "01:05");
    for (int row = 4; row <= 20; ++row)
        EXPECT_EQ(screen_row_codes(v.app().screen, row), screen_row_codes(want, row)) << row;
    EXPECT_EQ(v.attr(5, 80), 7);
    bool yellow = false;
    for (int column = 52; column <= 79; ++column)
        yellow = yellow || (v.ch(6, column) != ' ' && v.attr(6, column) == 14);
    EXPECT_TRUE(yellow);
}

TEST_F(TimerViewTest, ACountdownHasItsOwnTitleAndCountsDown) {
    v.timers.timer_value = -(v.rig.clock.now() + 30);
    p.redraw = true;
    v.draw_pass();
    TextScreen want = expected("Countdown:", "");
    for (int row = 4; row <= 10; ++row)
        EXPECT_EQ(screen_row_codes(v.app().screen, row), screen_row_codes(want, row)) << row;
    v.rig.clock.advance(10);
    v.draw_pass();
    const TextScreen at_20 = expected("Countdown:", "00:20");
    for (int row = 5; row <= 9; ++row)
        EXPECT_EQ(screen_row_codes(v.app().screen, row).substr(51), screen_row_codes(at_20, row).substr(51)) << row;
}

TEST_F(TimerViewTest, TheTimeIsRedrawnOnEveryPass) {
    v.timers.timer_value = v.rig.clock.now();
    v.draw_pass();
    v.draw_pass();
    v.rig.clock.advance(90);
    v.draw_pass();
    const TextScreen want = expected("", "01:30");
    for (int row = 5; row <= 9; ++row)
        EXPECT_EQ(screen_row_codes(v.app().screen, row).substr(51), screen_row_codes(want, row).substr(51)) << row;
}
