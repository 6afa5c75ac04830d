#include "player/sequencing.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "cdrom/requests.hpp"
#include "core/track_bounds.hpp"
#include "player/transport.hpp"
#include "support/test_rig.hpp"

namespace {
// Three tracks of 10 seconds each.
const char* THREE_TRACKS = "00:02:00\n00:12:00\n00:22:00\nleadout 00:32:00\n";

struct SequencingTest : ::testing::Test {
    TestRig rig{"{dir}/three.disc"};
    void SetUp() override {
        rig.write_file("three.disc", THREE_TRACKS);
        rig.start();
        rig.pass();
    }
    App& app() { return *rig.app; }
    PlayerState& p() { return rig.app->player; }
    bool playing() { return cd_status_flags(app().dev.drives, p().drive) & CD_STATUS_PLAYING; }
    void play(int16_t track) {
        p().current_track = track;
        play_current(app());
        p().selected_track = track;
        rig.pass();
    }
    // Moves the clock on in steps of a pass, so the checks see every boundary.
    void run_for(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) {
            rig.clock.advance(0.25);
            rig.pass();
        }
    }
};
}  // namespace

TEST_F(SequencingTest, RepeatModesAtTheEndOfATrack) {
    struct Case {
        int16_t mode;
        int16_t track_after;
        bool playing_after;
    };
    const Case cases[] = {{REPEAT_NONE, 2, true}, {REPEAT_ONE, 1, true}, {REPEAT_STEP, 2, false}, {REPEAT_ALL, 2, true}};
    for (const auto& c : cases) {
        play(1);
        p().repeat_mode = c.mode;
        run_for(11);
        EXPECT_EQ(p().position.track, c.track_after) << c.mode;
        EXPECT_EQ(playing(), c.playing_after) << c.mode;
    }
}

TEST_F(SequencingTest, RepeatModesAtTheEndOfTheDisc) {
    struct Case {
        int16_t mode;
        int16_t track_after;
        bool playing_after;
    };
    // One and STP on the last track play it again; All starts at track 1; off ends the play.
    const Case cases[] = {{REPEAT_NONE, 3, false}, {REPEAT_ONE, 3, true}, {REPEAT_STEP, 3, true}, {REPEAT_ALL, 1, true}};
    for (const auto& c : cases) {
        play(3);
        p().repeat_mode = c.mode;
        run_for(11);
        EXPECT_EQ(p().position.track, c.track_after) << c.mode;
        EXPECT_EQ(playing(), c.playing_after) << c.mode;
        if (!c.playing_after) {
            EXPECT_EQ(p().play_active, 0) << c.mode;
        }
    }
}

TEST_F(SequencingTest, CycleRepeatOffersDrvOnlyWithSeveralDrives) {
    std::vector<int16_t> seen;
    for (int k = 0; k < 5; ++k) {
        cycle_repeat(app());
        seen.push_back(p().repeat_mode);
    }
    EXPECT_EQ(seen, (std::vector<int16_t>{REPEAT_ONE, REPEAT_STEP, REPEAT_ALL, REPEAT_NONE, REPEAT_ONE}));
}

TEST_F(SequencingTest, RInASetsBAndRInABSwitchesRepeatOff) {
    play(1);
    set_a_point(app());
    EXPECT_EQ(p().repeat_mode, REPEAT_A);
    run_for(2);
    cycle_repeat(app());
    EXPECT_EQ(p().repeat_mode, REPEAT_AB);
    EXPECT_GT(p().b_frame, p().a_frame);
    cycle_repeat(app());
    EXPECT_EQ(p().repeat_mode, REPEAT_NONE);
}

TEST_F(SequencingTest, BWithoutADoesNothing) {
    set_b_point(app());
    EXPECT_EQ(p().repeat_mode, REPEAT_NONE);
}

TEST_F(SequencingTest, BSetBeforeAAfterASearchBackLoopsBetweenTheTwoPoints) {
    play(1);
    run_for(5);
    set_a_point(app());
    const int32_t a = p().a_frame;
    search_to(app(), a - 3 * 75, true);
    rig.pass();
    run_for(0.5);
    set_b_point(app());
    const int32_t b = p().position.disc_frames;
    ASSERT_LT(b, a);
    EXPECT_EQ(p().repeat_mode, REPEAT_AB);
    EXPECT_EQ(p().a_frame, b);
    EXPECT_EQ(p().b_frame, a);
    EXPECT_EQ(p().a_length, disc_end(app()) - b);
    // The stretch between them is heard: the play gets well past its start, never past its end.
    int32_t furthest = 0;
    for (int k = 0; k < 24; ++k) {
        run_for(0.5);
        furthest = std::max(furthest, p().position.disc_frames);
        EXPECT_LE(p().position.disc_frames, a + 40) << k;
        EXPECT_GE(p().position.disc_frames, b) << k;
    }
    EXPECT_GT(furthest, b + 2 * 75);
}

TEST_F(SequencingTest, BAtAIsRefusedWithTheBellAndAReversedLoopIsNeverReplayed) {
    play(1);
    run_for(1);
    // A paused drive: A and B at the same frame.
    pause_resume(app());
    rig.pass();
    set_a_point(app());
    const int bells = rig.display.bells;
    set_b_point(app());
    EXPECT_EQ(rig.display.bells, bells + 1);
    EXPECT_EQ(p().repeat_mode, REPEAT_A);
    // A loop whose end comes before its start (as a hand-set one) is not played over and over.
    pause_resume(app());
    rig.pass();
    p().repeat_mode = REPEAT_AB;
    p().b_frame = p().a_frame - 50;
    p().a_length = disc_end(app()) - p().a_frame;
    run_for(3);
    EXPECT_GT(p().position.disc_frames, p().a_frame + 2 * 75);
}

TEST_F(SequencingTest, IntroWithOneReplaysTheStartOfTheSameTrack) {
    app().settings.numeric[SET_INTRO].value = 5;
    p().intro_on = 1;
    play(2);
    p().repeat_mode = REPEAT_ONE;
    run_for(14);
    EXPECT_EQ(p().position.track, 2);
    EXPECT_LT(p().track_offset, 6 * 75);
    p().repeat_mode = REPEAT_NONE;
    run_for(6);
    EXPECT_EQ(p().position.track, 3);
}

TEST_F(SequencingTest, APauseStepPausesAndResumingGoesOn) {
    PlayList& list = app().playlist;
    list.steps[1] = 1;
    list.steps[2] = 0;
    list.steps[3] = 3;
    list.step_count = 3;
    list.programmed = true;
    list.current_step = 1;
    play(1);
    run_for(11);
    EXPECT_TRUE(cd_status_flags(app().dev.drives, p().drive) & CD_STATUS_PAUSED);
    EXPECT_EQ(list.current_step, 2);
    pause_resume(app());
    run_for(1);
    EXPECT_EQ(list.current_step, 3);
    EXPECT_EQ(p().position.track, 3);
}

TEST_F(SequencingTest, StopClearsTheRepeatMode) {
    play(1);
    p().repeat_mode = REPEAT_AB;
    stop_play(app());
    EXPECT_EQ(p().repeat_mode, REPEAT_NONE);
}

TEST(SequencingDrives, NextDriveGoesRoundTwoDrivesAndPlays) {
    TestRig rig("{dir}/a.disc;{dir}/b.disc");
    rig.write_file("a.disc", "00:02:00\nleadout 00:12:00\n");
    rig.write_file("b.disc", "00:02:00\n00:05:00\nleadout 00:20:00\n");
    rig.start();
    rig.pass();
    next_drive(*rig.app);
    EXPECT_EQ(rig.app->player.drive, 4);
    EXPECT_TRUE(cd_status_flags(rig.app->dev.drives, 4) & CD_STATUS_PLAYING);
    next_drive(*rig.app);
    EXPECT_EQ(rig.app->player.drive, 3);
}

TEST(SequencingDrives, DrvAtTheEndOfTheDiscMovesToTheNextDrive) {
    TestRig rig("{dir}/a.disc;{dir}/b.disc");
    rig.write_file("a.disc", "00:02:00\nleadout 00:07:00\n");
    rig.write_file("b.disc", "00:02:00\nleadout 00:20:00\n");
    rig.start();
    rig.pass();
    rig.app->player.current_track = 1;
    play_current(*rig.app);
    rig.app->player.repeat_mode = REPEAT_DRIVE;
    for (int k = 0; k < 30; ++k) {
        rig.clock.advance(0.25);
        rig.pass();
    }
    EXPECT_EQ(rig.app->player.drive, 4);
    EXPECT_TRUE(cd_status_flags(rig.app->dev.drives, 4) & CD_STATUS_PLAYING);
}

TEST_F(SequencingTest, NextOntoAPauseStepPausesThereUntilResumed) {
    PlayList& list = app().playlist;
    for (const char* key : {"+", "-"}) {
        rig.use_playlist({1, 0, 3});
        list.current_step = std::string(key) == "+" ? 1 : 3;
        play(std::string(key) == "+" ? 1 : 3);
        run_for(2);
        rig.input.keys.push_back(key);
        rig.pass();
        run_for(3);
        EXPECT_TRUE(cd_status_flags(app().dev.drives, p().drive) & CD_STATUS_PAUSED) << key;
        EXPECT_EQ(list.current_step, 2) << key;
        EXPECT_EQ(rig.cells(24, 1, 5), "Stp 2") << key;
        EXPECT_EQ(rig.cells(2, 73, 6), "PAUSED") << key;
        pause_resume(app());
        run_for(1);
        EXPECT_EQ(list.current_step, 3) << key;
        EXPECT_EQ(p().position.track, 3) << key;
        EXPECT_TRUE(playing()) << key;
        stop_play(app());
        rig.pass();
    }
}

TEST_F(SequencingTest, APauseStepAfterTheLastTrackWaitsPausedAtTheNextStep) {
    PlayList& list = app().playlist;
    rig.use_playlist({3, 0, 1});
    list.current_step = 1;
    play(3);
    run_for(12);  // track 3 runs to the end of the disc
    EXPECT_TRUE(cd_status_flags(app().dev.drives, p().drive) & CD_STATUS_PAUSED);
    EXPECT_EQ(list.current_step, 2);
    run_for(2);
    EXPECT_EQ(list.current_step, 2);  // waits there
    pause_resume(app());
    run_for(1);
    EXPECT_EQ(list.current_step, 3);
    EXPECT_EQ(p().position.track, 1);
    EXPECT_TRUE(playing());
}

TEST_F(SequencingTest, AStopFromAnotherClientEndsPlayWithoutRepeating) {
    struct Case {
        const char* what;
        void (*stop)(DriverService&, int16_t);
    };
    const Case cases[] = {
        {"stop", [](DriverService& d, int16_t drive) { cd_stop(d, drive); }},
        {"pause and stop", [](DriverService& d, int16_t drive) {
             cd_pause(d, drive);
             cd_stop(d, drive);
         }},
    };
    for (const Case& c : cases) {
        play(2);
        p().repeat_mode = REPEAT_ALL;
        run_for(1);
        c.stop(app().dev.drives, p().drive);  // as `tunedek STOP` from another shell does
        run_for(2);
        EXPECT_FALSE(playing()) << c.what;
        EXPECT_EQ(p().play_active, 0) << c.what;
        EXPECT_EQ(p().position.track, 2) << c.what;
    }
    // The end of the disc itself still starts it again.
    play(3);
    p().repeat_mode = REPEAT_ALL;
    run_for(11);
    EXPECT_TRUE(playing());
    EXPECT_EQ(p().position.track, 1);
}

TEST_F(SequencingTest, APlayListEndingInAPauseAtTheEndOfTheDiscStopsOnItsFirstStep) {
    PlayList& list = app().playlist;
    struct Case {
        int16_t mode;
        bool paused;  // All starts the list again after the pause
    };
    const Case cases[] = {{REPEAT_NONE, false}, {REPEAT_ALL, true}};
    for (const auto& c : cases) {
        rig.use_playlist({1, 3, 0});
        list.current_step = 2;
        play(3);
        p().repeat_mode = c.mode;
        run_for(12);  // track 3 runs to the end of the disc
        const int16_t flags = cd_status_flags(app().dev.drives, p().drive);
        EXPECT_EQ(bool(flags & CD_STATUS_PAUSED), c.paused) << c.mode;
        EXPECT_FALSE(flags & CD_STATUS_PLAYING) << c.mode;
        EXPECT_EQ(rig.cells(2, 73, 7), c.paused ? "PAUSED " : "STOPPED") << c.mode;
        EXPECT_EQ(p().position.track, 1) << c.mode;
        if (!c.paused) {
            EXPECT_EQ(list.current_step, 1) << c.mode;
            EXPECT_EQ(p().play_active, 0);
            // P plays the list from its first step.
            rig.input.keys.push_back("P");
            run_for(1);
            EXPECT_TRUE(playing());
            EXPECT_EQ(p().position.track, 1);
            EXPECT_EQ(list.current_step, 1);
        }
        stop_play(app());
        rig.pass();
    }
}
