#include "player/remote_control.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "core/pass_wait.hpp"
#include "core/track_bounds.hpp"
#include "platform/drives/mpris.hpp"
#include "platform/drives/player_titles.hpp"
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

namespace {
// A drive server's link that counts how often the player reads it.
class CountingLink final : public DriverService {
public:
    bool command_waiting = false;
    int reads = 0;
    InstallationCheck installation_check() override { return {1, 3}; }
    void send_request(int16_t, DeviceRequest&) override {}
    std::string disc_problem(int16_t) override { return ""; }
    void take_changes() override { ++reads; }
    int titles_sent = 0;
    void send_player_titles(const PlayerTitles&) override { ++titles_sent; }
    std::vector<RemoteCommand> take_remote_commands() override {
        ++reads;
        std::vector<RemoteCommand> taken;
        if (command_waiting) taken.push_back(RemoteCommand{REMOTE_STOP, 3, 0});
        command_waiting = false;
        return taken;
    }
    bool remote_commands_waiting() const override { return command_waiting; }
};

// Waits that say, in turn, whether the server's socket woke them.
class WakingInput final : public InputDevice {
public:
    std::vector<bool> wakes;
    bool wait_input(double) override {
        woke_ = !wakes.empty() && wakes.front();
        if (!wakes.empty()) wakes.erase(wakes.begin());
        return woke_;
    }
    bool woke_on() const override { return woke_; }
    std::string poll_key() override { return ""; }
    uint8_t shift_flags() override { return 0; }
    bool mouse_present() override { return false; }
    MouseState mouse() override { return {}; }
    void show_mouse(bool) override {}

private:
    bool woke_ = false;
};
}  // namespace

TEST(RemoteControl, APassReadsTheServerOnlyAfterAWaitItWokeOrForACommandItHolds) {
    CountingLink link;
    HeadlessScreen display;
    ManualClock clock;
    WakingInput input;
    input.wakes = {false, true, false, false};
    ScriptedJoystick joystick;
    RecordingCommandRunner commands;
    App app(Devices{link, display, input, joystick, clock, commands});
    for (int pass = 0; pass < 4; ++pass) {
        idle_wait(app, 0.02, true);
        take_remote_commands(app);
    }
    // The one wake: every other pass would only hear "nothing" from the socket.
    EXPECT_EQ(link.reads, 1);
    link.command_waiting = true;  // read with an answer, during a request
    take_remote_commands(app);
    EXPECT_EQ(link.reads, 2);
    EXPECT_FALSE(link.command_waiting);
}

TEST_F(RemoteControlTest, LoopAndShuffleAreTheRepeatModeAndTheJumbledList) {
    struct Case {
        int16_t before;
        int32_t loop;
        int16_t after;
        const char* label;
    };
    const Case cases[] = {{REPEAT_NONE, MPRIS_LOOP_TRACK, REPEAT_ONE, "One"},
                          {REPEAT_AB, MPRIS_LOOP_PLAYLIST, REPEAT_ALL, "All"},
                          {REPEAT_ALL, MPRIS_LOOP_NONE, REPEAT_NONE, "---"},
                          {REPEAT_STEP, MPRIS_LOOP_NONE, REPEAT_NONE, "---"}};
    for (const Case& c : cases) {
        p().repeat_mode = c.before;
        remote(REMOTE_LOOP, c.loop);
        EXPECT_EQ(p().repeat_mode, c.after) << c.loop;
        EXPECT_EQ(rig.cells(24, 77, 3), c.label) << c.loop;
        // What the remote control is told back, as it reads the mode.
        EXPECT_EQ(app().remote.sent_loop, c.loop) << c.loop;
    }
    p().current_track = 4;
    remote(REMOTE_LOOP, MPRIS_LOOP_TRACK);
    EXPECT_EQ(p().selected_track, 4);

    remote(REMOTE_SHUFFLE, 1);
    EXPECT_TRUE(app().playlist.programmed);
    EXPECT_TRUE(app().playlist.jumbled);
    EXPECT_TRUE(app().remote.sent_shuffle);
    EXPECT_EQ(p().position.track, app().playlist.steps[1]);  // cued at the jumbled list's start
    // A step typed into it makes it the user's own list: no longer shuffled.
    rig.input.keys.push_back("0");
    rig.input.keys.push_back("7");
    rig.pass(3);
    EXPECT_FALSE(app().playlist.jumbled);
    EXPECT_FALSE(app().remote.sent_shuffle);
    remote(REMOTE_SHUFFLE, 1);
    EXPECT_TRUE(app().remote.sent_shuffle);
    remote(REMOTE_SHUFFLE, 0);
    EXPECT_FALSE(app().playlist.programmed);
    EXPECT_FALSE(app().remote.sent_shuffle);
}

TEST_F(RemoteControlTest, ATitleHoldingASlashReachesTheBusWithItsOwnPerformer) {
    DiscRecord& disc = app().disc;
    disc.disc_title = "The Band / An Album";
    disc.track_titles[1] = "Either / Or";
    disc.title_parts[1] = "Either / Or";
    disc.track_titles[2] = "Guest / Either / Or";
    disc.title_parts[2] = "Either / Or";
    disc.track_titles[3] = "Guest / Plain";  // typed: performer and title
    send_disc_titles(app());
    ASSERT_GE(app().remote.sent.tracks.size(), 3u);
    // As the drive server splits them for MPRIS: at the first " / ".
    const std::pair<std::string, std::string> want[] = {{"", "Either / Or"}, {"Guest", "Either / Or"}, {"Guest", "Plain"}};
    for (size_t k = 0; k < 3; ++k) {
        std::string performer, title;
        split_performer(app().remote.sent.tracks[k], performer, title);
        EXPECT_EQ(performer, want[k].first) << k;
        EXPECT_EQ(title, want[k].second) << k;
    }
}

TEST(RemoteControl, TitlesInAnyScriptAreSentOnceNotEveryPass) {
    CountingLink link;
    HeadlessScreen display;
    ManualClock clock;
    WakingInput input;
    ScriptedJoystick joystick;
    RecordingCommandRunner commands;
    App app(Devices{link, display, input, joystick, clock, commands});
    app.disc.idnum = "019052";
    app.player.track_count = 2;
    app.disc.disc_title = "\u6771\u4eac\u4e8b\u5909 / \u0401\u043b\u043a\u0430";
    app.disc.track_titles[1] = "Caf\u00e9 \U0001F3B9";
    app.disc.track_titles[2] = "Two";
    for (int pass = 0; pass < 3; ++pass) send_disc_titles(app);
    EXPECT_EQ(link.titles_sent, 1);
    app.disc.track_titles[2] = "Zwei";
    send_disc_titles(app);
    EXPECT_EQ(link.titles_sent, 2);
}
