#include "player/timers.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "player/main_loop.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b", BACKSPACE = "\b";

struct TimersTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        d.rig.clock.advance(1000);
        pass();
    }
    App& app() { return *d.app; }
    PlayerState& p() { return d.app->player; }
    TimerState& timers() { return d.app->timers; }
    // One pass with these keys typed; a key of several characters is typed character by character.
    void pass(const std::vector<std::string>& keys = {}) {
        for (const auto& k : keys) {
            if (k.size() > 1 && k[0] != '\0') {
                for (char c : k) d.input.keys.push_back(std::string(1, c));
            } else {
                d.input.keys.push_back(k);
            }
        }
        main_loop_pass(app());
    }
    int16_t status() { return cd_status_flags(app().dev.drives, p().drive); }
    // The text of a visible row, or of page `page`.
    std::string row(int r, int page = -1) { return screen_row_utf8(app().screen, r, page); }
};

std::string ext(int scan) { return extended_key(scan); }
}  // namespace

TEST_F(TimersTest, ACountdownOfMinus30FiresThirtySecondsLater) {
    // Backspace in the first column empties the time of day the field starts with.
    pass({"Z", BACKSPACE, "-30", ENTER, "Wake up", ENTER, "3", ENTER, ENTER});
    EXPECT_EQ(timers().event_time, "-30");
    EXPECT_EQ(timers().event_message, "Wake up");
    EXPECT_EQ(timers().event_track, 3);
    EXPECT_EQ(p().display_mode, MODE_TIMER);
    d.rig.clock.advance(29);
    pass();
    EXPECT_EQ(timers().event_time, "-30");
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    d.rig.clock.advance(1);
    pass();
    EXPECT_EQ(timers().event_time, "");
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(p().current_track, 3);
    EXPECT_EQ(p().selected_track, 3);  // so Repeat One keeps the track the event chose
    // Spent: it does not fire again, and the message and track stay as defaults.
    cd_stop(app().dev.drives, p().drive);
    d.rig.clock.advance(5);
    pass();
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(timers().event_track, 3);
}

TEST_F(TimersTest, TheMessageIsHeldASecondOrFiveWhileTheStopwatchRuns) {
    timers().event_message = "TEA";
    timers().event_time = "-2";
    timers().timer_value = -(d.rig.clock.now() + 2);
    d.rig.clock.advance(2);
    double before = d.rig.clock.now();
    pass();
    EXPECT_EQ(timers().event_time, "");
    EXPECT_DOUBLE_EQ(d.rig.clock.now() - before, 1.0);
    pass({"Y"});  // clears the spent countdown
    pass({"Y"});  // starts the stopwatch
    timers().event_time = app().dev.clock.time_of_day();
    before = d.rig.clock.now();
    pass();
    EXPECT_DOUBLE_EQ(d.rig.clock.now() - before, 5.0);
    // Without a message nothing is held.
    timers().event_message.clear();
    timers().event_time = app().dev.clock.time_of_day();
    before = d.rig.clock.now();
    pass();
    EXPECT_EQ(timers().event_time, "");
    EXPECT_DOUBLE_EQ(d.rig.clock.now(), before);
}

TEST_F(TimersTest, ATimeOfDayEventFiresWhenTheClockShowsIt) {
    d.rig.clock.advance(5);
    const std::string at = app().dev.clock.time_of_day();
    d.rig.clock.advance(-5);
    pass({"Z", BACKSPACE, at, ENTER, ENTER, "-1", ENTER, ENTER});  // stop then
    ASSERT_EQ(timers().event_time, at);
    EXPECT_EQ(timers().event_track, -1);
    EXPECT_NE(p().display_mode, MODE_TIMER);
    cd_play_tracks(app().dev.drives, p().drive, 2, 1, p().toc);
    d.rig.clock.advance(4);
    pass();
    ASSERT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(timers().event_time, at);
    d.rig.clock.advance(1);
    pass();
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(timers().event_time, "");
}

TEST_F(TimersTest, EscLeavesThePendingEventAsItWas) {
    pass({"Z", "x", ESC});
    EXPECT_EQ(timers().event_time, "");
    timers().event_time = "23:00:00";
    timers().event_message = "Late";
    pass({"Z", ENTER, "Early", ESC});
    EXPECT_EQ(timers().event_time, "23:00:00");
    EXPECT_EQ(timers().event_message, "Late");
    // An emptied time cancels the event.
    pass({"Z", BACKSPACE, ENTER});
    EXPECT_EQ(timers().event_time, "");
}

TEST_F(TimersTest, ATimeNoClockShowsIsRefusedAndTypedAgain) {
    std::string said;
    d.input.on_wait = [&] { said = row(13); };
    pass({"Z", BACKSPACE, "9:75", ENTER, "", BACKSPACE, "9:30", ENTER, ENTER, ENTER, ENTER});
    EXPECT_NE(said.find("Not a time: type HH:MM:SS"), std::string::npos) << said;
    EXPECT_EQ(row(13).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(timers().event_time, "09:30:00");
}

TEST(EventTimeText, CountdownsAsTypedTimesOfDayInFull) {
    const std::pair<const char*, const char*> cases[] = {
        {"-30", "-30"}, {" -5", "-5"},         {"12:30:00", "12:30:00"}, {"9:30", "09:30:00"}, {"09:05:07", "09:05:07"},
        {"23:59:59", "23:59:59"}, {"24:00", ""},          {"9:75", ""},          {"30", ""},
        {"abc", ""},            {"12:3", ""},             {"12:30:5", ""},       {"", ""},
    };
    for (const auto& [typed, want] : cases) EXPECT_EQ(event_time_text(typed), want) << typed;
}

TEST_F(TimersTest, YStartsTheStopwatchAndClearsItAndACountdown) {
    pass({"Y"});
    EXPECT_DOUBLE_EQ(timers().timer_value, d.rig.clock.now());
    pass({"Y"});
    EXPECT_EQ(timers().timer_value, 0);
    timers().event_time = "-10";
    timers().event_message = "Tea is ready";
    timers().timer_value = -(d.rig.clock.now() + 10);
    pass({"Y"});
    // Cancelled: it neither fires nor stands as pending any more.
    EXPECT_EQ(timers().event_time, "");
    d.rig.clock.advance(20);
    pass();
    EXPECT_EQ(row(5).find("Tea is ready"), std::string::npos);
    // A clock-time event stays set whatever the stopwatch does.
    timers().event_time = "23:59:59";
    pass({"Y"});
    pass({"Y"});
    EXPECT_EQ(timers().event_time, "23:59:59");
}

TEST_F(TimersTest, YOnTheTimerViewRetitlesIt) {
    // The large title, left of the large time.
    auto title = [&] {
        std::string out;
        for (int r = 5; r <= 9; ++r) out += row(r).substr(0, 40) + "\n";
        return out;
    };
    timers().event_time = "-30";
    timers().timer_value = -(d.rig.clock.now() + 30);
    set_display_mode(app(), MODE_TIMER);
    pass();
    const std::string countdown = title();
    // The countdown's title gives way to the timer's, which the stopwatch keeps.
    pass({"Y"});
    pass();
    const std::string timer = title();
    EXPECT_NE(timer, countdown);
    pass({"Y"});
    pass();
    EXPECT_EQ(title(), timer);
}

TEST_F(TimersTest, AModeListWithABlankStaysOnItsTurn) {
    pass({"D", "10", ENTER, "1 2", ENTER});
    EXPECT_EQ(timers().mode_timer_seconds, 10);
    EXPECT_EQ(timers().mode_list, "1 2");
    const int want[] = {1, 1, 2, 1, 1, 2};
    for (int k = 0; k < 6; ++k) {
        pass();
        EXPECT_EQ(p().display_mode, want[k]) << k;
        d.rig.clock.advance(5);
        pass();
        EXPECT_EQ(p().display_mode, want[k]) << k << " halfway";
        d.rig.clock.advance(5);
    }
}

TEST_F(TimersTest, SevenAAlternatesTheBarsAndAbout) {
    pass({"D", "3", ENTER, "7a", ENTER});
    EXPECT_EQ(timers().mode_list, "7A");
    const int want[] = {MODE_FREQ_BARS, MODE_ABOUT, MODE_FREQ_BARS, MODE_ABOUT};
    for (int k = 0; k < 4; ++k) {
        if (k > 0) d.rig.clock.advance(3);
        pass();
        EXPECT_EQ(p().display_mode, want[k]) << k;
    }
    // "," makes the next switch due at once.
    pass({","});
    EXPECT_EQ(p().display_mode, MODE_FREQ_BARS);
    pass();
    EXPECT_EQ(p().display_mode, MODE_FREQ_BARS);
    // An F-key ends the timer.
    pass({ext(SCAN_F1)});
    d.rig.clock.advance(10);
    pass();
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
    EXPECT_EQ(timers().mode_timer_seconds, 0);
}

TEST_F(TimersTest, AShortListEscOrNoSecondsLeaveTheTimerOff) {
    const std::vector<std::vector<std::string>> dialogs = {
        {"D", BACKSPACE, "5", ENTER, "7", ENTER},  // one mode is no list
        {"D", BACKSPACE, "5", ESC},
        {"D", BACKSPACE, ENTER},
    };
    for (const auto& keys : dialogs) {
        timers().mode_timer_seconds = 99;
        pass(keys);
        EXPECT_EQ(timers().mode_timer_seconds, 0) << keys.size();
    }
}

TEST_F(TimersTest, AltBSixteenTimesComesBackToOff) {
    std::vector<int> seen;
    for (int k = 0; k < 16; ++k) {
        pass({ext(SCAN_ALT_B)});
        seen.push_back(timers().blank_minutes);
    }
    const std::vector<int> want = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 0};
    EXPECT_EQ(seen, want);
}

TEST_F(TimersTest, TheBlankerWakesOnAKeyAndThatKeyIsNotActedOn) {
    pass({ext(SCAN_ALT_B)});
    ASSERT_EQ(timers().blank_minutes, 2);
    d.rig.clock.advance(119);
    pass();
    EXPECT_FALSE(screen_blanked(app()));
    d.rig.clock.advance(2);
    pass();
    ASSERT_TRUE(screen_blanked(app()));
    EXPECT_EQ(app().screen.visible_page, 1);
    EXPECT_EQ(app().screen.active_page, 0);
    // Page 1 holds one short text; page 0 goes on being drawn.
    int text_rows = 0;
    for (int r = 1; r <= 25; ++r)
        if (row(r, 1).find_first_not_of(' ') != std::string::npos) ++text_rows;
    EXPECT_EQ(text_rows, 1);
    bool track_and_time = false;
    for (int r = 1; r <= 25; ++r) track_and_time = track_and_time || row(r, 1).find(" 1 - 00:00") != std::string::npos;
    EXPECT_TRUE(track_and_time);
    EXPECT_NE(row(1, 0).find(app().dev.clock.time_of_day()), std::string::npos);
    pass({"T"});
    EXPECT_FALSE(screen_blanked(app()));
    EXPECT_EQ(app().screen.visible_page, 0);
    EXPECT_EQ(p().time_display, 1);  // the waking key was taken
    pass({"T"});
    EXPECT_EQ(p().time_display, 2);
}

TEST_F(TimersTest, KeysKeepTheScreenFromBlankingAndTheTextMoves) {
    timers().blank_minutes = 2;
    timers().blank_clock = d.rig.clock.now();
    d.rig.clock.advance(100);
    pass({"T"});
    d.rig.clock.advance(100);
    pass();
    EXPECT_FALSE(screen_blanked(app()));
    d.rig.clock.advance(21);
    pass();
    ASSERT_TRUE(screen_blanked(app()));
    std::string first;
    for (int r = 1; r <= 25; ++r) first += row(r, 1);
    d.rig.clock.advance(2);
    pass();
    std::string same;
    for (int r = 1; r <= 25; ++r) same += row(r, 1);
    EXPECT_EQ(same, first);
    // Every few seconds the text moves; over ten moves it is bound to have gone somewhere else.
    bool moved = false;
    for (int k = 0; k < 10 && !moved; ++k) {
        d.rig.clock.advance(4.5);
        pass();
        std::string now;
        for (int r = 1; r <= 25; ++r) now += row(r, 1);
        moved = now != first;
    }
    EXPECT_TRUE(moved);
}

TEST(Blanker, AHeldShiftWakesTheScreen) {
    TestRig rig{"{dir}/twelve.disc"};
    rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    rig.start();
    TimerState& t = rig.app->timers;
    t.blank_minutes = 2;
    t.blank_clock = rig.clock.now();
    rig.clock.advance(121);
    rig.pass();
    ASSERT_TRUE(screen_blanked(*rig.app));
    rig.input.shift = SHIFT_CTRL;
    rig.pass();
    EXPECT_FALSE(screen_blanked(*rig.app));
    EXPECT_EQ(rig.app->screen.visible_page, 0);
}
