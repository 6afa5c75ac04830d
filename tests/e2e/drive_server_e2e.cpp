// The drive server misbehaving under the real player: stopped with SIGSTOP, killed with
// SIGKILL while it plays, and a runtime folder it may not use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
// A rip of two silent two-minute tracks: a WAV whose samples are a hole in the file.
std::string silent_rip(TmuxHarness& t) {
    const uint32_t data_bytes = 240 * 44100 * 4;
    std::string header = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) header += static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        header += static_cast<char>(v);
        header += static_cast<char>(v >> 8);
    };
    put32(36 + data_bytes);
    header += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    header += "data";
    put32(data_bytes);
    const std::string wav = t.write_file("rip.wav", header);
    if (::truncate(wav.c_str(), static_cast<off_t>(header.size() + data_bytes)) != 0) return "";
    return t.write_file("rip.cue", "FILE \"rip.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 AUDIO\n    INDEX 01 02:00:00\n");
}

// The percentage of the track played, as the panel shows it ("Track( 12% of 02:00)").
int percent_played(TmuxHarness& t) {
    const std::string row = t.row(22);
    const size_t at = row.find("% of");
    if (at == std::string::npos || at < 3) return -1;
    return std::atoi(row.substr(at - 3, 3).c_str());
}

bool wait_percent(TmuxHarness& t, int at_least, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (percent_played(t) >= at_least) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Waits for the clock at the end of row 1 to show another second.
bool wait_clock_tick(TmuxHarness& t, double seconds = 20) {
    const std::string first = t.row(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (t.row(1) != first) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct PlayingRip : ::testing::Test {
    TmuxHarness t;
    int server = -1;
    void SetUp() override {
        t.env["TUNEDEK_CDROM"] = silent_rip(t);
        t.write_file("library/CD018000.CD", "Silent Rip\r\nFirst\r\nSecond\r\n\r\n");
        t.start();
        ASSERT_TRUE(t.wait_row(1, "Silent Rip")) << t.capture();
        // The pass that read the disc has not read the drive's track yet, and a P it meets only
        // cues track 1; the clock's next second comes with a pass that has.
        ASSERT_TRUE(wait_clock_tick(t)) << t.capture();
        t.send_keys("p", true);
        ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
        ASSERT_TRUE(wait_percent(t, 2)) << t.capture();
        const std::vector<int> servers = drive_server_pids(t.env["XDG_RUNTIME_DIR"]);
        ASSERT_EQ(servers.size(), 1u);
        server = servers[0];
    }
    void TearDown() override {
        if (server > 0) ::kill(server, SIGCONT);
    }
};
}  // namespace

TEST_F(PlayingRip, AStoppedServerLeavesThePlayerAliveAndThePlayComesBack) {
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    ASSERT_TRUE(t.wait_row(1, "DISC: not responding")) << t.capture();
    // The clock goes on, and so do the keys.
    const std::string clock = t.cells(1, 73, 8);
    EXPECT_TRUE(t.wait_cells_change(1, 73, 8, clock)) << t.capture();
    t.send_keys("F2");
    EXPECT_TRUE(t.wait_for("CD Info")) << t.capture();
    EXPECT_TRUE(t.wait_row(5, "Second")) << t.capture();
    EXPECT_NE(t.row(1).find("not responding"), std::string::npos) << t.capture();

    ASSERT_EQ(::kill(server, SIGCONT), 0);
    EXPECT_TRUE(t.wait_row(1, "DISC: Silent Rip")) << t.capture();
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
    const int was = percent_played(t);
    EXPECT_TRUE(wait_percent(t, was + 1)) << t.capture();
    EXPECT_EQ(drive_server_pids(t.env["XDG_RUNTIME_DIR"]), std::vector<int>{server});
}

TEST_F(PlayingRip, AKilledServerIsReplacedAndPlayGoesOnFromAboutTheSamePlace) {
    const int was = percent_played(t);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    server = -1;
    // Said once, where the title stands; the play goes on, not from the start of the disc.
    ASSERT_TRUE(t.wait_row(1, "The drive was restarted")) << t.capture();
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
    const int now = percent_played(t);
    EXPECT_GE(now, was) << t.capture();
    EXPECT_LE(now, was + 5) << t.capture();
    EXPECT_TRUE(wait_percent(t, now + 1)) << t.capture();
    EXPECT_TRUE(t.wait_row(1, "DISC: Silent Rip")) << t.capture();
    EXPECT_EQ(drive_server_pids(t.env["XDG_RUNTIME_DIR"]).size(), 1u);
}

TEST(RuntimeFolderEndToEnd, AFolderOthersMayEnterIsRefusedAndTheDriveSaysWhatToDo) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    const std::string folder = t.env["XDG_RUNTIME_DIR"] + "/tunedek";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string problem = "Others may enter " + folder + ": chmod 700 it or remove it";
    std::string out;
    EXPECT_EQ(run_plain(t.env, {"PLAY"}, out), 1);
    EXPECT_EQ(out, "No DISC in drive (D:)!\n" + problem + "\n");
    t.start();
    EXPECT_TRUE(t.wait_row(1, "DISC: " + problem.substr(0, 64))) << t.capture();
    EXPECT_TRUE(drive_server_pids(t.env["XDG_RUNTIME_DIR"]).empty());
}
