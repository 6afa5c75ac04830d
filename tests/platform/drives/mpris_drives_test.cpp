#include "platform/drives/mpris_drives.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "support/drive_fixtures.hpp"

namespace {

// Tracks at HSG 0, 22350 and 44850; the lead-out at 67350.
constexpr const char* THREE_TRACKS = "00:02:00\n05:00:00\n10:00:00\nleadout 15:00:00\n";

class MprisDrivesTest : public ::testing::Test {
protected:
    MprisDrivesTest()
        : disc(dir.write("three.disc", THREE_TRACKS)), drives(parse_drive_list((disc + ";empty").c_str()), clock) {}
    MprisView view(const PlayerTitles* titles = nullptr, const CarriedTitles& carried = {}) {
        return drive_mpris_view(drives.drive_snapshot(0), 3, clock.now(), titles, carried);
    }
    void act(RemoteAction action, int32_t value = 0) {
        plain_drive_command(drives, drives.drive_snapshot(0), clock.now(), RemoteCommand{action, 3, value});
    }
    DriveFixtureDir dir;
    std::string disc;
    ManualClock clock;
    LocalDrives drives;
};

TEST_F(MprisDrivesTest, ShowsTheTransportTrackAndTimesOfTheDrive) {
    MprisView stopped = view();
    EXPECT_TRUE(stopped.disc);
    EXPECT_EQ(stopped.status, MPRIS_STOPPED);
    EXPECT_EQ(stopped.track, 1);
    EXPECT_EQ(stopped.track_count, 3);
    EXPECT_EQ(stopped.length_us, 298'000'000);  // the first track counts from the pregap's end

    cd_play(drives, 3, 22350 + 750, 0);
    clock.advance(2);
    const MprisView playing = view();
    EXPECT_EQ(playing.status, MPRIS_PLAYING);
    EXPECT_EQ(playing.track, 2);
    EXPECT_EQ(playing.track_start, 22350);
    EXPECT_EQ(playing.length_us, 300'000'000);
    EXPECT_EQ(playing.position_us, 12'000'000);
    EXPECT_EQ(playing.track_left_us, 288'000'000);

    cd_pause(drives, 3);
    clock.advance(5);
    const MprisView paused = view();
    EXPECT_EQ(paused.status, MPRIS_PAUSED);
    EXPECT_EQ(paused.position_us, 12'000'000);
    EXPECT_EQ(paused.track_left_us, 0);

    const MprisView empty = drive_mpris_view(drives.drive_snapshot(1), 4, clock.now(), nullptr, {});
    EXPECT_FALSE(empty.disc);
    EXPECT_EQ(empty.status, MPRIS_STOPPED);
}

TEST_F(MprisDrivesTest, ThePlayersTitlesNameTheirDiscAndTheDiscsOwnTheRest) {
    cd_play(drives, 3, 22350, 0);
    PlayerTitles sent{3, 67350 + 150, 3, "The Trio / Standards", {"Moonglow", "Guest / Blue Moon", "Stardust"}};
    MprisView shown = view(&sent);
    EXPECT_EQ(shown.album, "Standards");
    EXPECT_EQ(shown.artist, "Guest");
    EXPECT_EQ(shown.title, "Blue Moon");
    sent.disc = "Standards";
    shown = view(&sent);
    EXPECT_EQ(shown.album, "Standards");
    EXPECT_EQ(shown.artist, "Guest");

    // Sent for another disc: what this disc carries names it instead.
    sent.lead_out += 75;
    CarriedTitles carried;
    carried.sources[TITLES_FROM_SHEET].disc = {"Sheet Album", "Sheet Band"};
    carried.sources[TITLES_FROM_CD_TEXT].tracks = {{"One", ""}, {"Two", "Text Singer"}};
    shown = view(&sent, carried);
    EXPECT_EQ(shown.album, "Sheet Album");
    EXPECT_EQ(shown.artist, "Text Singer");
    EXPECT_EQ(shown.title, "Two");
    shown = view(nullptr);
    EXPECT_EQ(shown.title, "");
    EXPECT_EQ(shown.album, "");
}

TEST_F(MprisDrivesTest, TheVolumeIsThePlayersScaleOfTheDrivesChannels) {
    EXPECT_EQ(view().volume, 99);
    act(REMOTE_VOLUME, 50);
    EXPECT_EQ(drives.drive_snapshot(0).volume, (std::array<uint8_t, 4>{127, 127, 127, 127}));  // as the player sets it
    EXPECT_EQ(view().volume, 50);
    act(REMOTE_VOLUME, 0);
    EXPECT_EQ(view().volume, 0);
}

TEST_F(MprisDrivesTest, WithoutAPlayerTheDriveIsAPlainCdPlayer) {
    struct Step {
        RemoteAction action;
        int32_t value;
        MprisStatus status;
        int track;
    };
    // From a stopped drive at track 1: the disc's own order, round at both ends.
    const Step steps[] = {
        {REMOTE_NEXT, 0, MPRIS_STOPPED, 2},       {REMOTE_PREVIOUS, 0, MPRIS_STOPPED, 1},
        {REMOTE_PREVIOUS, 0, MPRIS_STOPPED, 3},   {REMOTE_PLAY, 0, MPRIS_PLAYING, 3},
        {REMOTE_NEXT, 0, MPRIS_PLAYING, 1},       {REMOTE_PLAY_PAUSE, 0, MPRIS_PAUSED, 1},
        {REMOTE_NEXT, 0, MPRIS_STOPPED, 2},       {REMOTE_PLAY_PAUSE, 0, MPRIS_PLAYING, 2},
        {REMOTE_PAUSE, 0, MPRIS_PAUSED, 2},       {REMOTE_PLAY, 0, MPRIS_PLAYING, 2},
        {REMOTE_SEEK, 50000, MPRIS_PLAYING, 3},   {REMOTE_STOP, 0, MPRIS_STOPPED, 3},
        {REMOTE_PAUSE, 0, MPRIS_STOPPED, 3},      {REMOTE_SEEK, 100, MPRIS_PLAYING, 1},
    };
    for (const Step& step : steps) {
        act(step.action, step.value);
        clock.advance(1);
        const MprisView shown = view();
        EXPECT_EQ(shown.status, step.status) << int(step.action) << " to track " << step.track;
        EXPECT_EQ(shown.track, step.track) << int(step.action);
    }
    // The last seek played on from frame 100, a second ago.
    EXPECT_EQ(view().position_us, 175 * 1'000'000 / 75);
}

TEST_F(MprisDrivesTest, APlayAfterTheEndOfTheDiscStartsItAgain) {
    cd_play(drives, 3, 44850, 0);
    clock.advance(400);
    ASSERT_EQ(view().status, MPRIS_STOPPED);
    act(REMOTE_PLAY);
    clock.advance(1);
    EXPECT_EQ(view().status, MPRIS_PLAYING);
    EXPECT_EQ(view().track, 1);
    // Without a disc nothing is sent at all.
    plain_drive_command(drives, drives.drive_snapshot(1), clock.now(), RemoteCommand{REMOTE_PLAY, 4, 0});
    EXPECT_EQ(drives.drive_snapshot(1).transport, TRANSPORT_STOPPED);
}

}  // namespace
