#include "player/remote_control.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "core/track_bounds.hpp"
#include "support/test_rig.hpp"

namespace {
struct RemoteControlTest : TwelveTrackTest {
    void remote(RemoteAction action, int32_t value = 0, int16_t drive = 3) {
        run_remote_command(app(), RemoteCommand{action, drive, value});
        rig.pass();
    }
};
}  // namespace

TEST_F(RemoteControlTest, TheTransportsCommandsActAsThePlayersKeys) {
    remote(REMOTE_PAUSE);  // nothing to pause
    EXPECT_FALSE(status() & (CD_STATUS_PLAYING | CD_STATUS_PAUSED));
    p().current_track = 4;  // as the digits would choose it
    remote(REMOTE_PLAY);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(p().position.track, 4);
    remote(REMOTE_PLAY);  // already playing: it plays on where it is
    EXPECT_EQ(p().position.track, 4);
    remote(REMOTE_PLAY_PAUSE);
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
    remote(REMOTE_PLAY_PAUSE);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    remote(REMOTE_NEXT);
    EXPECT_EQ(p().position.track, 5);
    EXPECT_EQ(p().selected_track, 5);
    remote(REMOTE_PREVIOUS);
    remote(REMOTE_PREVIOUS);
    EXPECT_EQ(p().position.track, 3);
    remote(REMOTE_STOP);
    EXPECT_FALSE(status() & (CD_STATUS_PLAYING | CD_STATUS_PAUSED));
    // A command for a drive this player no longer shows is not for it.
    remote(REMOTE_PLAY, 0, 4);
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
}

TEST_F(RemoteControlTest, NextOntoAPauseStepPausesAndPlayGoesOnWithTheList) {
    rig.use_playlist({3, 0, 5});
    app().playlist.current_step = 1;
    p().current_track = 3;
    remote(REMOTE_PLAY);
    ASSERT_TRUE(status() & CD_STATUS_PLAYING);
    remote(REMOTE_NEXT);
    EXPECT_EQ(app().playlist.current_step, 2);
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
    remote(REMOTE_PLAY);
    rig.pass(3);
    EXPECT_EQ(app().playlist.current_step, 3);
    EXPECT_EQ(p().position.track, 5);
}

TEST_F(RemoteControlTest, SeeksAndVolumesStayInsideTheDiscAndTheScale) {
    struct Case {
        RemoteAction action;
        int32_t value;
        int16_t volume;  // -1: the position is checked
        int32_t frame;
    };
    const int32_t end = disc_end(app());
    const int32_t start = p().toc.entries[2].start;
    const Case cases[] = {
        {REMOTE_VOLUME, 50, 50, 0},
        {REMOTE_VOLUME, 500, 99, 0},
        {REMOTE_VOLUME, -3, 0, 0},
        {REMOTE_SEEK, start + 75 * 30, -1, start + 75 * 30},
        {REMOTE_SEEK, end + 10'000, -1, end - 1},
    };
    for (const Case& c : cases) {
        p().mute_volume = 7;
        remote(c.action, c.value);
        if (c.volume >= 0) {
            EXPECT_EQ(p().volume, c.volume) << c.value;
            EXPECT_EQ(p().mute_volume, 0);
        } else {
            EXPECT_NEAR(p().position.disc_frames, c.frame, 75) << c.value;
        }
    }
}
