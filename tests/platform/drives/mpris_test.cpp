#include "platform/drives/mpris.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/drives/drive_protocol.hpp"
#include "support/private_bus.hpp"

namespace {

// Drives that show what the test sets and keep the commands the bus hands them.
class FakeDrives final : public MprisDrives {
public:
    MprisView mpris_view() override {
        std::lock_guard<std::mutex> hold(lock);
        return view;
    }
    void mpris_command(const RemoteCommand& command) override {
        std::lock_guard<std::mutex> hold(lock);
        commands.push_back(command);
        if (on_command) on_command(view);
    }
    std::mutex lock;
    MprisView view;
    // What the drive does at once when a command comes (under the lock).
    std::function<void(MprisView&)> on_command;
    std::vector<RemoteCommand> commands;
};

MprisView playing_track_three() {
    MprisView view;
    view.drive = 3;
    view.disc = true;
    view.status = MPRIS_PLAYING;
    view.track = 3;
    view.track_count = 12;
    view.track_start = 30000;
    view.length_us = 245'000'000;
    view.position_us = 12'000'000;
    view.track_left_us = 233'000'000;
    view.volume = 99;
    view.title = "Blue Moon";
    view.album = "Standards";
    view.artist = "The Trio";
    return view;
}

// The drive server's loop in small: the bus's wait, plus a wake-up for the test's changes.
struct BusLoop {
    FakeDrives drives;
    MprisBus mpris;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread thread;

    bool open(const PrivateBus& bus) {
        if (!mpris_open(mpris, bus.address.c_str(), drives)) return false;
        thread = std::thread([this] {
            while (!stop) {
                pollfd waits[2];
                int timeout_ms = -1;
                mpris_wait(mpris, monotonic_seconds(), waits[0], timeout_ms);
                waits[1] = pollfd{wake, POLLIN, 0};
                if (::poll(waits, 2, timeout_ms) > 0 && waits[1].revents) {
                    uint64_t count = 0;
                    [[maybe_unused]] const ssize_t got = ::read(wake, &count, sizeof count);
                }
                mpris_step(mpris, monotonic_seconds());
            }
        });
        return true;
    }
    void change(const std::function<void(MprisView&)>& edit) {
        {
            std::lock_guard<std::mutex> hold(drives.lock);
            edit(drives.view);
        }
        poke();
    }
    void poke() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(wake, &one, sizeof one);
    }
    std::vector<RemoteCommand> commands() {
        std::lock_guard<std::mutex> hold(drives.lock);
        return drives.commands;
    }
    // Waits (bounded) until `count` commands have come.
    bool wait_commands(size_t count) {
        for (int i = 0; i < 100; ++i) {
            if (commands().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~BusLoop() {
        stop = true;
        poke();
        if (thread.joinable()) thread.join();
        mpris_close(mpris);
        ::close(wake);
    }
};

class MprisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_private_bus(bus)) << "dbus-daemon did not start";
        loop.drives.view = playing_track_three();
        ASSERT_TRUE(loop.open(bus));
        ASSERT_TRUE(wait_on_bus(bus, "playerctl -l", "tunedek"));
    }
    std::string ask(const std::string& arguments) {
        std::string out = on_bus(bus, "playerctl -p tunedek " + arguments);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    PrivateBus bus;
    BusLoop loop;
};

TEST_F(MprisTest, PlayerctlReadsTheStatusOfTheDrive) {
    const std::pair<MprisStatus, const char*> cases[] = {
        {MPRIS_PLAYING, "Playing"}, {MPRIS_PAUSED, "Paused"}, {MPRIS_STOPPED, "Stopped"}};
    for (const auto& c : cases) {
        const MprisStatus status = c.first;
        loop.change([status](MprisView& view) { view.status = status; });
        EXPECT_EQ(ask("status"), c.second);
    }
    loop.change([](MprisView& view) { view.disc = false; });
    EXPECT_EQ(ask("status"), "Stopped");
}

TEST_F(MprisTest, MetadataNamesTheTrackItsDiscAndItsLength) {
    EXPECT_EQ(ask("metadata --format '{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}|{{mpris:length}}|"
                  "{{xesam:trackNumber}}|{{mpris:trackid}}'"),
              "Blue Moon|Standards|The Trio|245000000|3|'/org/tunedek/drive/D/track/3'");
    // A track nobody has named goes by its number; a title in code page 437 reaches the bus as UTF-8.
    loop.change([](MprisView& view) {
        view.title.clear();
        view.album = "Caf\x82";
        view.artist.clear();
    });
    EXPECT_EQ(ask("metadata --format '{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}'"), "Track 3|Café|");
    loop.change([](MprisView& view) { view.disc = false; });
    EXPECT_EQ(on_bus(bus, "busctl --user get-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                          "org.mpris.MediaPlayer2.Player Metadata"),
              "a{sv} 1 \"mpris:trackid\" o \"/org/mpris/MediaPlayer2/TrackList/NoTrack\"\n");
}

TEST_F(MprisTest, CommandsReachTheDrivesAsRemoteCommands) {
    ask("play-pause");
    ask("play");
    ask("pause");
    ask("stop");
    ask("next");
    ask("previous");
    ask("volume 0.5");
    ASSERT_TRUE(loop.wait_commands(7));
    const std::vector<RemoteCommand> got = loop.commands();
    const std::pair<RemoteAction, int32_t> want[] = {{REMOTE_PLAY_PAUSE, 0}, {REMOTE_PLAY, 0}, {REMOTE_PAUSE, 0},
                                                     {REMOTE_STOP, 0},       {REMOTE_NEXT, 0}, {REMOTE_PREVIOUS, 0},
                                                     {REMOTE_VOLUME, 50}};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(got[i].action, want[i].first) << i;
        EXPECT_EQ(got[i].value, want[i].second) << i;
        EXPECT_EQ(got[i].drive, 3) << i;
    }
    EXPECT_EQ(ask("volume"), "1.000000");
}

TEST_F(MprisTest, AVolumeOutsideTheScaleIsItsNearestEndAndNaNIsRefused) {
    const std::pair<const char*, int32_t> cases[] = {{"inf", 99}, {"1e308", 99}, {"1.5", 99}, {"-inf", 0},
                                                     {"-1e308", 0}, {"-0.25", 0},  {"0.5", 50}};
    for (const auto& [text, want] : cases) {
        int status = -1;
        on_bus(bus, std::string("busctl --user set-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                                "org.mpris.MediaPlayer2.Player Volume d -- ") + text, &status);
        EXPECT_EQ(status, 0) << text;
    }
    int status = 0;
    on_bus(bus, "busctl --user set-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player Volume d nan 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    ASSERT_TRUE(loop.wait_commands(std::size(cases)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<RemoteCommand> got = loop.commands();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(got[i].action, REMOTE_VOLUME) << cases[i].first;
        EXPECT_EQ(got[i].value, cases[i].second) << cases[i].first;
    }
}

TEST_F(MprisTest, PositionsBecomeFramesOfTheDisc) {
    // Paused, so that playerctl does not move the position on by itself between two readings.
    loop.change([](MprisView& view) { view.status = MPRIS_PAUSED; });
    EXPECT_EQ(ask("position"), "12.000000");
    ask("position 30");    // 30 s into track 3, which starts at frame 30000
    ask("position 5+");    // 12 s + 5
    ask("position 10-");   // 12 s - 10
    ask("position 60-");   // before the track's start: its start
    ask("position 300+");  // past its end: the next track
    ASSERT_TRUE(loop.wait_commands(5));
    const std::vector<RemoteCommand> got = loop.commands();
    const std::pair<RemoteAction, int32_t> want[] = {{REMOTE_SEEK, 30000 + 30 * 75},
                                                     {REMOTE_SEEK, 30000 + 17 * 75},
                                                     {REMOTE_SEEK, 30000 + 2 * 75},
                                                     {REMOTE_SEEK, 30000},
                                                     {REMOTE_NEXT, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(got[i].action, want[i].first) << i;
        EXPECT_EQ(got[i].value, want[i].second) << i;
    }
}

TEST_F(MprisTest, ABareCallFindsTheObjectAndASetPositionForAnotherTrackIsPassedOver) {
    EXPECT_EQ(on_bus(bus, "busctl --user get-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                          "org.mpris.MediaPlayer2 Identity"),
              "s \"Tunedek\"\n");
    EXPECT_EQ(on_bus(bus, "busctl --user get-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                          "org.mpris.MediaPlayer2 CanQuit CanRaise"),
              "b false\nb false\n");
    int status = -1;
    on_bus(bus, "busctl --user call org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player SetPosition ox /org/tunedek/drive/D/track/4 1000000", &status);
    EXPECT_EQ(status, 0);
    on_bus(bus, "busctl --user call org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player SetPosition ox /org/tunedek/drive/D/track/3 1000000");
    ASSERT_TRUE(loop.wait_commands(1));
    EXPECT_EQ(loop.commands().size(), 1u);
    EXPECT_EQ(loop.commands()[0].value, 30000 + 75);
    on_bus(bus, "busctl --user call org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player OpenUri s file:///x.flac", &status);
    EXPECT_NE(status, 0);
}

TEST_F(MprisTest, FollowSeesEachChangeOfStatusOnce) {
    const std::string log = ::testing::TempDir() + "/follow-" + std::to_string(::getpid());
    std::thread follower([&] { on_bus(bus, "playerctl -p tunedek --follow status > " + log, nullptr, 8); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Changes that are not of the status, and a status set twice, tell playerctl nothing new.
    const std::function<void(MprisView&)> steps[] = {
        [](MprisView& v) { v.status = MPRIS_PAUSED; },  [](MprisView& v) { v.volume = 40; },
        [](MprisView& v) { v.status = MPRIS_PAUSED; },  [](MprisView& v) { v.status = MPRIS_PLAYING; },
        [](MprisView& v) { v.track = 4; },              [](MprisView& v) { v.status = MPRIS_STOPPED; }};
    for (const auto& step : steps) {
        loop.change(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    follower.join();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Playing\nPaused\nPlaying\nStopped\n");
    std::remove(log.c_str());
}

TEST_F(MprisTest, ACommandThatPlaysOnIsNeverToldAsAPause) {
    const std::string log = ::testing::TempDir() + "/play-on-" + std::to_string(::getpid());
    // The drive passes through a pause (the player's search) and a stop (its next track) on the way.
    loop.drives.on_command = [](MprisView& v) { v.status = MPRIS_PAUSED; };
    std::thread follower([&] { on_bus(bus, "playerctl -p tunedek --follow status > " + log, nullptr, 6); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const char* commands[] = {"next", "previous", "position 30", "position 5+"};
    for (const char* command : commands) {
        ask(command);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        loop.change([](MprisView& v) { v.status = MPRIS_STOPPED; });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        loop.change([](MprisView& v) { v.status = MPRIS_PLAYING; });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // Next onto a pause step: the pause stays, and is told once it has lasted.
    ask("next");
    follower.join();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Playing\nPaused\n");
    std::remove(log.c_str());
}

TEST_F(MprisTest, LoopStatusAndShuffleAreThePlayersRepeatAndJumble) {
    loop.change([](MprisView& v) { v.modes = true; });
    const std::pair<MprisLoop, const char*> reads[] = {
        {MPRIS_LOOP_NONE, "None"}, {MPRIS_LOOP_TRACK, "Track"}, {MPRIS_LOOP_PLAYLIST, "Playlist"}};
    for (const auto& [value, text] : reads) {
        loop.change([value = value](MprisView& v) { v.loop = value; });
        EXPECT_EQ(ask("loop"), text);
    }
    EXPECT_EQ(ask("shuffle"), "Off");
    loop.change([](MprisView& v) { v.shuffle = true; });
    EXPECT_EQ(ask("shuffle"), "On");
    ask("loop Track");
    ask("loop Playlist");
    ask("loop None");
    ask("shuffle Off");
    ask("shuffle On");
    int status = 0;
    on_bus(bus, "busctl --user set-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player LoopStatus s Sometimes 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    ASSERT_TRUE(loop.wait_commands(5));
    // A drive with no player on screen plays straight through, and says so.
    loop.change([](MprisView& v) { v.modes = false; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    on_bus(bus, "busctl --user set-property org.mpris.MediaPlayer2.tunedek /org/mpris/MediaPlayer2 "
                "org.mpris.MediaPlayer2.Player Shuffle b true 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<RemoteCommand> got = loop.commands();
    const std::pair<RemoteAction, int32_t> want[] = {{REMOTE_LOOP, MPRIS_LOOP_TRACK}, {REMOTE_LOOP, MPRIS_LOOP_PLAYLIST},
                                                     {REMOTE_LOOP, MPRIS_LOOP_NONE},  {REMOTE_SHUFFLE, 0},
                                                     {REMOTE_SHUFFLE, 1}};
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(got[i].action, want[i].first) << i;
        EXPECT_EQ(got[i].value, want[i].second) << i;
    }
}

TEST_F(MprisTest, TheMethodsArgumentsHaveTheNamesMprisGivesThem) {
    const std::string xml = on_bus(bus, "gdbus introspect --session --xml --dest org.mpris.MediaPlayer2.tunedek "
                                        "--object-path /org/mpris/MediaPlayer2");
    for (const char* want : {"name=\"Offset\"", "name=\"TrackId\"", "name=\"Position\"", "name=\"Uri\"",
                             "name=\"LoopStatus\"", "name=\"Shuffle\""})
        EXPECT_NE(xml.find(want), std::string::npos) << want;
    EXPECT_EQ(xml.find("arg_0"), std::string::npos);
}

TEST_F(MprisTest, AJumpOfThePositionIsSignalledAndChangesComeAFewTimesASecond) {
    const std::string log = ::testing::TempDir() + "/monitor-" + std::to_string(::getpid());
    std::thread monitor([&] {
        on_bus(bus, "gdbus monitor --session --dest org.mpris.MediaPlayer2.tunedek > " + log, nullptr, 5);
    });
    // Paused, so the position stands still unless it is moved.
    loop.change([](MprisView& v) { v.status = MPRIS_PAUSED; });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    loop.change([](MprisView& v) { v.position_us = 100'000'000; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Twenty changes of the title in a second: the bus hears of a few.
    for (int i = 0; i < 20; ++i) {
        loop.change([i](MprisView& v) { v.title = "Take " + std::to_string(i); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    monitor.join();
    std::ifstream in(log);
    std::string line;
    int seeked = 0, changes = 0;
    bool seeked_to_100 = false;
    while (std::getline(in, line)) {
        if (line.find("/org/mpris/MediaPlayer2: org.mpris.MediaPlayer2.Player.Seeked") != std::string::npos) {
            ++seeked;
            seeked_to_100 = line.find("int64 100000000") != std::string::npos;
        }
        if (line.find("PropertiesChanged") != std::string::npos && line.find("Take ") != std::string::npos) ++changes;
    }
    EXPECT_EQ(seeked, 1);
    EXPECT_TRUE(seeked_to_100);
    EXPECT_GE(changes, 2);
    EXPECT_LE(changes, 6);
    std::remove(log.c_str());
}

TEST_F(MprisTest, ASecondServerTakesAnInstanceName) {
    BusLoop second;
    ASSERT_TRUE(second.open(bus));
    const std::string want = "org.mpris.MediaPlayer2.tunedek.instance" + std::to_string(::getpid());
    std::string names;
    for (int i = 0; i < 100 && names.find(want) == std::string::npos; ++i) {
        names = on_bus(bus, "busctl --user list --no-pager --no-legend");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(names.find(want), std::string::npos) << names;
    EXPECT_NE(names.find("org.mpris.MediaPlayer2.tunedek "), std::string::npos);
}

TEST(MprisOpen, WithoutASessionBusNothingHappensAndNothingIsSaid) {
    FakeDrives drives;
    MprisBus mpris;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpris_open(mpris, nullptr, drives));
    EXPECT_FALSE(mpris_open(mpris, "", drives));
    EXPECT_FALSE(mpris_open(mpris, "unix:path=/nonexistent/tunedek-bus", drives));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(mpris_on(mpris));
    pollfd wait{};
    int timeout_ms = 0;
    mpris_wait(mpris, 0, wait, timeout_ms);
    EXPECT_EQ(wait.fd, -1);
    EXPECT_EQ(timeout_ms, -1);
    mpris_step(mpris, 0);
}

TEST(MprisOpen, TheSettingsWordsAndTheDesktopFile) {
    EXPECT_TRUE(mpris_wanted(nullptr));
    EXPECT_TRUE(mpris_wanted("on"));
    EXPECT_FALSE(mpris_wanted("off"));
    EXPECT_FALSE(mpris_wanted("OFF"));
    const std::string home = ::testing::TempDir() + "/mpris-data-" + std::to_string(::getpid());
    EXPECT_EQ(installed_desktop_entry(home.c_str(), home.c_str(), nullptr), "");
    std::filesystem::create_directories(home + "/applications");
    std::ofstream(home + "/applications/tunedek.desktop") << "[Desktop Entry]\n";
    EXPECT_EQ(installed_desktop_entry(nullptr, ("/nowhere:" + home).c_str(), nullptr), "tunedek");
    std::filesystem::remove_all(home);
}

}  // namespace
