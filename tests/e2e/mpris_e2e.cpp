// The desktop's remote control in a real terminal: playerctl on a private session bus moves the
// player on screen through its PlayList, and the drive server alone once the player has ended;
// without a session bus the drives play as before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"
#include "support/private_bus.hpp"

namespace {
// The twelve-track fixture is 48:30:17 long, so its IDNUM is 218267.
std::string titled_library(const std::string& playlist) {
    std::string file = "The Band / Twelve Songs\r\n";
    for (int k = 1; k <= 12; ++k) file += "Song number " + std::to_string(k) + "\r\n";
    return file + playlist + "\r\n";
}

const std::string ASK = "playerctl -p tunedek ";

// Polls until the position (seconds into the track) is in [low, high).
bool wait_for_position(const PrivateBus& bus, double low, double high) {
    for (int i = 0; i < 100; ++i) {
        const std::string text = on_bus(bus, ASK + "position");
        const double position = text.empty() ? -1 : std::atof(text.c_str());
        if (position >= low && position < high) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The player on screen with the twelve-track disc and `playlist`, on the private bus, stopped.
void start_on_bus(TmuxHarness& t, const PrivateBus& bus, const std::string& playlist) {
    t.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.write_file("library/CD218267.CD", titled_library(playlist));
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    std::string last;
    ASSERT_TRUE(wait_on_bus(bus, ASK + "status", "Stopped", 10, &last)) << last;
}
}  // namespace

TEST(MprisEndToEnd, PlayerctlMovesThePlayerThroughItsPlayListAndTheServerAloneAfter) {
    PrivateBus bus;
    ASSERT_TRUE(start_private_bus(bus));
    TmuxHarness t;
    ASSERT_NO_FATAL_FAILURE(start_on_bus(t, bus, "  3  0  5"));
    std::string last;
    // The titles are the player's, sent when it identified the disc; the PlayList cued step 1.
    EXPECT_TRUE(wait_on_bus(bus, ASK + "metadata --format '{{xesam:trackNumber}}|{{xesam:title}}|{{album}}|{{artist}}'",
                            "3|Song number 3|Twelve Songs|The Band", 10, &last))
        << last;

    on_bus(bus, ASK + "play-pause");
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "Song number 3 ")) << t.capture();
    EXPECT_TRUE(wait_on_bus(bus, ASK + "status", "Playing", 10, &last)) << last;
    // Next reaches the pause step, as + would: the player pauses the drive.
    on_bus(bus, ASK + "next");
    ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 2")) << t.capture();
    EXPECT_TRUE(wait_on_bus(bus, ASK + "status", "Paused", 10, &last)) << last;
    // Play resumes, and the PlayList goes on with its next step.
    on_bus(bus, ASK + "play");
    ASSERT_TRUE(t.wait_row(2, "Song number 5 ")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 3")) << t.capture();
    EXPECT_TRUE(wait_on_bus(bus, ASK + "metadata --format '{{xesam:trackNumber}}'", "5", 10, &last)) << last;
    // The player searches, as its keys would, within the track.
    on_bus(bus, ASK + "position 30");
    EXPECT_TRUE(wait_for_position(bus, 29.5, 45)) << on_bus(bus, ASK + "position");
    const double before = std::atof(on_bus(bus, ASK + "position").c_str());
    on_bus(bus, ASK + "position 5+");
    EXPECT_TRUE(wait_for_position(bus, before + 4.5, before + 20)) << on_bus(bus, ASK + "position");
    EXPECT_TRUE(wait_on_bus(bus, ASK + "metadata --format '{{xesam:trackNumber}}'", "5", 10, &last)) << last;
    // Half the volume is the player's 50, which the drive reads back as 49 or 50 of 99.
    on_bus(bus, ASK + "volume 0.5");
    EXPECT_TRUE(wait_on_bus(bus, ASK + "volume", "0.505051", 10, &last) || last == "0.494949") << last;
    on_bus(bus, ASK + "previous");
    ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 2")) << t.capture();
    on_bus(bus, ASK + "play");
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();

    // The player ends; the drive plays on, and Next now steps through the disc in order.
    t.send_keys("M-x");
    ASSERT_EQ(t.wait_exit(), 0) << t.capture();
    ASSERT_TRUE(wait_on_bus(bus, ASK + "status", "Playing", 10, &last)) << last;
    const std::string track = on_bus(bus, ASK + "metadata --format '{{xesam:trackNumber}}'");
    ASSERT_FALSE(track.empty());
    const int next = std::stoi(track) % 12 + 1;
    on_bus(bus, ASK + "next");
    EXPECT_TRUE(wait_on_bus(bus, ASK + "metadata --format '{{xesam:trackNumber}}|{{xesam:title}}'",
                            std::to_string(next) + "|Song number " + std::to_string(next), 10, &last))
        << last;
    on_bus(bus, ASK + "stop");
    EXPECT_TRUE(wait_on_bus(bus, ASK + "status", "Stopped", 10, &last)) << last;
}

TEST(MprisEndToEnd, WithoutASessionBusTheDrivesPlayAsBefore) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.write_file("library/CD218267.CD", titled_library(""));
    t.start_script("unset DBUS_SESSION_BUS_ADDRESS; " + t.player_command({}));
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "Song number 1 ")) << t.capture();
    t.send_keys("+", true);
    EXPECT_TRUE(t.wait_row(2, "Song number 2 ")) << t.capture();
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
    // Nothing was said about a bus on the way out either.
    EXPECT_EQ(t.capture().find("bus"), std::string::npos) << t.capture();
}

TEST(MprisEndToEnd, NextPlaysOnWithoutAPauseAndLoopAndShuffleAreThePlayersModes) {
    PrivateBus bus;
    ASSERT_TRUE(start_private_bus(bus));
    TmuxHarness t;
    ASSERT_NO_FATAL_FAILURE(start_on_bus(t, bus, ""));
    std::string last;
    on_bus(bus, ASK + "play");
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    ASSERT_TRUE(wait_on_bus(bus, ASK + "status", "Playing", 10, &last)) << last;
    const std::string log = t.work_dir + "/follow";
    std::thread follower([&] { on_bus(bus, ASK + "--follow status > " + log, nullptr, 7); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (const char* command : {"next", "next", "previous", "position 40", "position 10-"}) {
        on_bus(bus, ASK + command);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    follower.join();
    EXPECT_EQ(file_contents(log), "Playing\n");
    EXPECT_TRUE(t.wait_row(2, "Song number 2 ")) << t.capture();

    // Repeat and jumble, from the bus and from the keys.
    EXPECT_TRUE(wait_on_bus(bus, ASK + "loop", "None", 10, &last)) << last;
    on_bus(bus, ASK + "loop Track");
    EXPECT_TRUE(t.wait_for("Repeat(One)")) << t.capture();
    on_bus(bus, ASK + "loop Playlist");
    EXPECT_TRUE(t.wait_for("Repeat(All)")) << t.capture();
    t.send_keys("r", true);  // All -> --- with one drive
    EXPECT_TRUE(t.wait_for("Repeat(---)")) << t.capture();
    EXPECT_TRUE(wait_on_bus(bus, ASK + "loop", "None", 10, &last)) << last;
    EXPECT_TRUE(wait_on_bus(bus, ASK + "shuffle", "Off", 10, &last)) << last;
    on_bus(bus, ASK + "shuffle On");
    EXPECT_TRUE(t.wait_for("Prg")) << t.capture();
    EXPECT_TRUE(wait_on_bus(bus, ASK + "shuffle", "On", 10, &last)) << last;
    t.send_keys("g", true);  // the disc in its order again
    EXPECT_TRUE(wait_on_bus(bus, ASK + "shuffle", "Off", 10, &last)) << last;
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}
