#include "player/status_panel.hpp"
#include "player/transport.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "cdrom/sound_blaster.hpp"
#include "library/playlist_edit.hpp"
#include "platform/drives/local_drives.hpp"
#include "support/test_rig.hpp"
#include "tui/text.hpp"

namespace {
struct TransportTest : TwelveTrackTest {
    // The track the drive reports after the next pass.
    int16_t drive_track() {
        rig.pass();
        return p().position.track;
    }
    void type(const std::string& keys) {
        for (char c : keys) rig.input.keys.push_back(std::string(1, c));
        rig.pass(static_cast<int>(keys.size()));
    }
    void use_playlist(std::initializer_list<int16_t> steps) { rig.use_playlist(steps); }
};
}  // namespace

TEST_F(TransportTest, TwoDigitEntry) {
    type("2");  // 20 and up cannot be a track of twelve: the digit is dropped
    EXPECT_EQ(p().entry, "");
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    type("12");
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(drive_track(), 12);
    EXPECT_EQ(p().selected_track, 12);
    type("00");  // outside a PlayList, 0 0 toggles pause
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
    type("00");
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
}

TEST_F(TransportTest, ZeroZeroInAPlayListInsertsAPauseStep) {
    use_playlist({3, 5});
    type("00");
    EXPECT_EQ(app().playlist.step_count, 3);
    EXPECT_EQ(app().playlist.steps[3], 0);
}

TEST_F(TransportTest, NextAndPreviousWrapInDiscOrderAndInAPlayList) {
    p().current_track = 12;
    next_track(app());
    EXPECT_EQ(p().current_track, 1);
    previous_track(app());
    EXPECT_EQ(p().current_track, 12);
    EXPECT_EQ(drive_track(), 12);  // cued while idle: the drive itself reports it
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);

    use_playlist({7, 2, 9});
    app().playlist.current_step = 3;
    next_track(app());
    EXPECT_EQ(app().playlist.current_step, 1);
    EXPECT_EQ(p().current_track, 7);
    previous_track(app());
    EXPECT_EQ(app().playlist.current_step, 3);
    EXPECT_EQ(p().current_track, 9);
}

TEST_F(TransportTest, SearchClampsAtTheDiscStartButNotHomeAndEnd) {
    p().current_track = 1;
    play_current(app());
    rig.clock.advance(2);
    rig.pass();
    search_key(app(), 73);  // back a minute from two seconds in
    EXPECT_EQ(p().position.status, CD_STATUS_VALID | CD_STATUS_PAUSED);  // until the next read
    rig.pass();
    EXPECT_EQ(p().position.disc_frames, 1);
    search_key(app(), 79);  // End: FFREV x 2 seconds before the next track
    rig.pass();
    EXPECT_EQ(p().position.disc_frames, p().track_end - 5 * 150);
}

TEST_F(TransportTest, SearchStartsFromThePositionAtTheKey) {
    p().current_track = 1;
    play_current(app());
    rig.clock.advance(2);
    rig.pass();
    // The key comes a while after the pass that last read the position.
    rig.clock.advance(0.3);
    search_key(app(), 77);  // Right: FFREV (5) seconds on
    rig.pass();
    EXPECT_EQ(p().position.disc_frames, static_cast<int32_t>(2.3 * 75) + 5 * 75);
}

TEST_F(TransportTest, EjectForgetsTheDiscAndCloseIdentifiesItAgain) {
    const std::string idnum = app().disc.idnum;
    ASSERT_FALSE(idnum.empty());
    eject_or_close(app());
    EXPECT_TRUE(app().disc.idnum.empty());
    rig.pass(2);
    EXPECT_TRUE(p().position.status & CD_STATUS_DOOR_OPEN);
    EXPECT_TRUE(app().disc.idnum.empty());
    eject_or_close(app());
    rig.pass(2);
    EXPECT_EQ(app().disc.idnum, idnum);
}

TEST_F(TransportTest, MuteRemembersTheVolume) {
    p().volume = 40;
    toggle_mute(app());
    EXPECT_EQ(p().volume, 0);
    EXPECT_EQ(rig.drives->drive_states()[0].volume[0], 0);
    toggle_mute(app());
    EXPECT_EQ(p().volume, 40);
    EXPECT_EQ(rig.drives->drive_states()[0].volume[0], 102);  // 40 x 2.55
}

TEST_F(TransportTest, TheTopVolumeIsTheDrivesFullVolumeAndTheStepsBelowItKeep2Point55) {
    const std::pair<int16_t, int> cases[] = {{0, 0}, {1, 3}, {2, 5}, {40, 102}, {50, 127}, {97, 247}, {98, 250}, {99, 255}};
    for (const auto& [volume, drive_volume] : cases) {
        p().volume = volume;
        apply_volume(app());
        for (size_t channel = 0; channel < 4; ++channel)
            EXPECT_EQ(rig.drives->drive_states()[0].volume[channel], drive_volume) << volume << " " << channel;
    }
}

TEST_F(TransportTest, AFadeOutFromTenSendsEightSixFourTwo) {
    p().volume = 10;
    apply_volume(app());
    start_fade_out(app());
    std::vector<int> sent;
    for (int k = 0; k < 8; ++k) {
        rig.clock.advance(0.1);
        fade_step(app());
        const int v = rig.drives->drive_states()[0].volume[0];
        if (sent.empty() || sent.back() != v) sent.push_back(v);
    }
    EXPECT_EQ(sent, (std::vector<int>{20, 15, 10, 5}));  // volumes 8, 6, 4, 2 at 2.55 a step
    EXPECT_EQ(p().fade_direction, 0);
    EXPECT_EQ(p().volume, 0);  // stored only; it reaches the drive with the next change
}

TEST_F(TransportTest, AFadeInWithoutAFadeOutStopsAtOnce) {
    start_fade_in(app());
    rig.clock.advance(0.1);
    fade_step(app());
    EXPECT_EQ(p().fade_direction, 0);
}

TEST(TransportDrives, LessAndGreaterMoveBetweenDrivesWithoutWrapping) {
    TestRig rig("{dir}/a.disc;empty");
    rig.write_file("a.disc", "00:02:00\nleadout 05:00:00\n");
    rig.start();
    rig.pass();
    EXPECT_EQ(rig.app->player.drive_letter, "D");
    EXPECT_FALSE(rig.app->disc.idnum.empty());
    drive_down(*rig.app);
    EXPECT_EQ(rig.app->player.drive, 3);
    drive_up(*rig.app);
    EXPECT_EQ(rig.app->player.drive_letter, "E");
    EXPECT_TRUE(rig.app->disc.idnum.empty());
    drive_up(*rig.app);
    EXPECT_EQ(rig.app->player.drive, 4);
}

TEST(TransportProblems, ADriveThatCannotBeReadSaysWhyWhereTheTitleStands) {
    TestRig rig("{dir}/missing.disc");
    rig.start();
    rig.pass();
    EXPECT_TRUE(rig.app->disc.idnum.empty());
    EXPECT_NE(rig.row(1).find("missing.disc"), std::string::npos) << rig.row(1);
}

TEST(TransportProblems, AProblemTooLongForRowOneGoesOnOverRowTwoClearOfTheClock) {
    TestRig rig("{dir}/" + std::string(24, 'x') + "/missing.disc");
    rig.start();
    rig.pass();
    const std::string problem = rig.app->disc.disc_title;
    ASSERT_GT(problem.size(), 64u);
    ASSERT_LE(problem.size(), 128u);
    std::string rest = problem.substr(64);
    rest.resize(64, ' ');
    EXPECT_EQ(rig.cells(1, 8, 64), problem.substr(0, 64));
    EXPECT_EQ(rig.cells(2, 8, 64), rest);
    EXPECT_EQ(rig.cells(2, 1, 7), "TRACK: ");
    // A full redraw shows it whole again.
    draw_frame_cleared(*rig.app);
    EXPECT_EQ(rig.cells(2, 8, 64), rest);
}

TEST_F(TransportTest, WithTheCardAsVolumeDeviceTheVolumeGoesToItsMixer) {
    const std::pair<int16_t, int16_t> devices[] = {{1, MIXER_MASTER}, {2, MIXER_CD}};
    for (const auto& [vdev, selector] : devices) {
        app().settings.numeric[SET_VDEV].value = vdev;
        p().volume = 66;
        apply_volume(app());
        int16_t left = 0, right = 0;
        sb_mixer_read(app().dev.ports, selector, left, right);
        EXPECT_EQ(left, 10) << vdev;  // 66 / 6.6
        EXPECT_EQ(right, 10) << vdev;
    }
}

TEST(TransportLoad, AStoredPlayListIsCuedAtItsFirstStepSoThatPPlaysIt) {
    TestRig rig{"{dir}/twelve.disc"};
    rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    std::string info = "Twelve\r\n";
    for (int k = 1; k <= 12; ++k) info += "T" + std::to_string(k) + "\r\n";
    rig.write_file("CD218267.CD", info + "  3  1 12  0  5\r\n");
    rig.start();
    rig.pass(2);
    ASSERT_TRUE(rig.app->playlist.programmed);
    EXPECT_EQ(rig.app->player.position.track, 3);
    rig.input.keys.push_back("P");
    rig.pass(3);
    EXPECT_EQ(rig.app->player.position.track, 3);
    EXPECT_EQ(rig.app->playlist.current_step, 1);
}

TEST(TransportLoad, AKeyTypedBeforeTheFirstPassActsOnTheDrivesTrack) {
    // The loop may sleep before its first pass, so P typed at once is read by that pass.
    TestRig rig{"{dir}/twelve.disc"};
    rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    rig.start();
    rig.input.keys.push_back("P");
    rig.pass();
    EXPECT_TRUE(rig.app->player.position.status & CD_STATUS_PLAYING);
    EXPECT_EQ(rig.app->player.position.track, 1);
}

TEST_F(TransportTest, APlayListChangedOnAStoppedDriveStartsAtItsFirstStep) {
    // Each way of changing the list, then P: the first step plays and stays current.
    struct Case {
        const char* what;
        std::initializer_list<int16_t> before;
        const char* keys;
        int16_t first;
    };
    const Case cases[] = {
        {"cleared, then typed", {4, 6}, "C0507", 5},
        {"typed onto it", {8}, "09", 8},
        {"emptied by Backspace, then typed", {2, 3}, "\b\b1011", 10},
    };
    for (const auto& c : cases) {
        stop_play(app());
        rig.pass();
        p().current_track = 2;  // the drive cued on a track the list does not start with
        cue_current_track(app());
        rig.pass();
        use_playlist(c.before);
        app().playlist.current_step = static_cast<int16_t>(app().playlist.step_count);
        type(c.keys);
        EXPECT_EQ(p().position.track, c.first) << c.what;
        type("P");
        rig.pass(3);
        EXPECT_TRUE(p().position.status & CD_STATUS_PLAYING) << c.what;
        EXPECT_EQ(p().position.track, c.first) << c.what;
        EXPECT_EQ(app().playlist.current_step, 1) << c.what;
    }
}

TEST_F(TransportTest, QuickNextAndPreviousPressesOnAStoppedDriveEachCount) {
    const std::pair<const char*, int16_t> cases[] = {{"++++", 5}, {"----", 9}, {"+++-", 3}};
    for (const auto& [keys, want] : cases) {
        stop_or_first(app());  // cues track 1
        rig.pass();
        ASSERT_EQ(p().position.track, 1) << keys;
        // All typed before the pass that takes the first: one key a pass, nothing read between.
        for (const char* k = keys; *k; ++k) rig.input.keys.push_back(std::string(1, *k));
        rig.pass(static_cast<int>(std::string(keys).size()));
        EXPECT_EQ(drive_track(), want) << keys;
        EXPECT_FALSE(p().position.status & CD_STATUS_PLAYING) << keys;
    }
}

TEST_F(TransportTest, SStopsAPausedDriveAndResetsItsRepeatModeAsWhenPlaying) {
    for (const bool paused : {false, true}) {
        p().current_track = 4;
        play_current(app());
        rig.pass();
        if (paused) {
            pause_resume(app());
            rig.pass();
        }
        p().repeat_mode = REPEAT_ALL;
        type("S");
        rig.pass();
        EXPECT_EQ(p().repeat_mode, REPEAT_NONE) << paused;
        EXPECT_FALSE(p().position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED)) << paused;
        EXPECT_EQ(rig.cells(2, 73, 7), "STOPPED") << paused;
    }
}

TEST(TransportLoad, ADriveThatWasThereKeepsItsVolumeAndAFreshOneStartsAtTheTop) {
    // The drive's own volume before the player starts, and the player's volume after.
    const std::pair<int, int16_t> cases[] = {{-1, 99}, {255, 99}, {127, 50}, {51, 20}, {0, 0}};
    for (const auto& [drive_volume, want] : cases) {
        TestRig rig{"{dir}/twelve.disc"};
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.make();
        const int16_t drive = cd_first_drive(rig.app->dev.drives);
        if (drive_volume >= 0) {
            const auto v = static_cast<uint8_t>(drive_volume);
            cd_set_volume(rig.app->dev.drives, drive, v, v, v, v);
        }
        rig.start();
        rig.pass();
        EXPECT_EQ(rig.app->player.volume, want) << drive_volume;
        EXPECT_EQ(rig.cells(24, 66, 2), format_template("##", want)) << drive_volume;
    }
}
