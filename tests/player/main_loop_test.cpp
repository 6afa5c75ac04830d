#include "player/main_loop.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "support/clocked_input.hpp"
#include "support/test_rig.hpp"

namespace {
struct PassWaitTest : TwelveTrackTest {
};
}  // namespace

TEST_F(PassWaitTest, AStoppedPlayerSleepsUntilTheClocksNextSecond) {
    rig.clock.advance(0.25);
    rig.pass();
    ASSERT_FALSE(p().position.status & CD_STATUS_PLAYING);
    EXPECT_NEAR(pass_wait_seconds(*rig.app), 0.752, 1e-6);
    rig.clock.advance(0.7);
    EXPECT_NEAR(pass_wait_seconds(*rig.app), 0.052, 1e-6);
    // Paused is as still as stopped.
    cd_play(rig.app->dev.drives, p().drive, 0, 75 * 60);
    cd_pause(rig.app->dev.drives, p().drive);
    rig.pass();
    EXPECT_GT(pass_wait_seconds(*rig.app), PASS_WAIT_SECONDS);
}

TEST_F(PassWaitTest, ATimerDueBeforeTheNextSecondWakesTheLoopForIt) {
    rig.clock.advance(0.1);
    rig.pass();
    TimerState& t = rig.app->timers;
    t.mode_timer_seconds = 5;
    t.mode_timer_clock = rig.clock.now() - 4.7;
    EXPECT_NEAR(pass_wait_seconds(*rig.app), 0.302, 1e-6);
    t.mode_timer_seconds = 0;
    t.blank_minutes = 2;
    t.blank_clock = rig.clock.now() - 119.5;
    EXPECT_NEAR(pass_wait_seconds(*rig.app), 0.502, 1e-6);
    t.blank_clock = rig.clock.now();  // two minutes away: the clock's next second comes first
    EXPECT_NEAR(pass_wait_seconds(*rig.app), 0.902, 1e-6);
}

TEST_F(PassWaitTest, APlayingDiscPacesTheLoopByItsFramesAndMovingViewsByThePassWait) {
    cd_play(rig.app->dev.drives, p().drive, 0, 75 * 60);
    rig.pass();
    EXPECT_DOUBLE_EQ(pass_wait_seconds(*rig.app), FRAME_PASS_SECONDS);
    cd_stop(rig.app->dev.drives, p().drive);
    rig.pass();
    const struct {
        const char* what;
        void (*set)(PlayerState&);
    } moving[] = {
        {"frequency bars", [](PlayerState& s) { s.display_mode = MODE_FREQ_BARS; }},
        {"scope", [](PlayerState& s) { s.display_mode = MODE_SCOPE; }},
        {"timer", [](PlayerState& s) { s.display_mode = MODE_TIMER; }},
        {"level meter", [](PlayerState& s) { s.bar_mode = BAR_LEVEL; }},
        {"fade", [](PlayerState& s) { s.fade_direction = -1; }},
    };
    for (const auto& m : moving) {
        PlayerState kept = p();
        m.set(p());
        EXPECT_DOUBLE_EQ(pass_wait_seconds(*rig.app), PASS_WAIT_SECONDS) << m.what;
        p() = kept;
    }
}

TEST(MainLoop, TheFirstScreenIsWholeBeforeTheLoopFirstSleeps) {
    DialogRig d{"{dir}/twelve.disc"};
    d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    d.start();
    d.rig.clock.advance(0.25);  // a quarter past a second: the first sleep lasts until the next
    std::string clock_at_first_wait;
    d.input.on_wait = [&] {
        if (clock_at_first_wait.empty()) clock_at_first_wait = screen_row_codes(d.app->screen, 1).substr(72, 8);
    };
    d.input.keys = {"", std::string("\0-", 2)};  // a wait, then Alt-X
    main_loop(*d.app);
    // The clock is drawn by a pass: the screen shown through the first sleep has it.
    EXPECT_NE(clock_at_first_wait.find(':'), std::string::npos) << "[" << clock_at_first_wait << "]";
}
