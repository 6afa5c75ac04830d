// The play state a user sees in a real terminal: pause steps, the first step of a stored
// PlayList, the repeat label, the play state inside an editor, the grid, quick clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
// The twelve-track fixture is 48:30:17 long, so its IDNUM is 218267.
std::string titled_library(const std::string& playlist) {
    std::string file = "Twelve Songs\r\n";
    for (int k = 1; k <= 12; ++k) file += "Song number " + std::to_string(k) + "\r\n";
    return file + playlist + "\r\n";
}

void start(TmuxHarness& t, const std::string& playlist = "") {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.write_file("library/CD218267.CD", titled_library(playlist));
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
}  // namespace

TEST(PlayStateEndToEnd, AStoredPlayListStartsAtStepOneAndItsPauseStepPauses) {
    TmuxHarness t;
    start(t, "  3  1 12  0  5");
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 3 ")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 1")) << t.capture();
    t.send_keys("++", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 12")) << t.capture();
    t.send_keys("+", true);
    ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 4")) << t.capture();
    pause_for(1.5);
    EXPECT_NE(t.row(2).find("PAUSED"), std::string::npos) << t.capture();  // it stays paused
    EXPECT_NE(t.capture(true).find("\x1b[5"), std::string::npos);         // blinking
    t.send_keys(" ", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 5 ")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    EXPECT_TRUE(t.wait_cells(24, 1, 5, "Stp 5")) << t.capture();
}

TEST(PlayStateEndToEnd, GOnAStoppedDriveThenPPlaysStepOne) {
    TmuxHarness t;
    start(t, "  7  2  9");
    t.send_keys("g", true);  // programmed play off: the grid shows the tracks
    ASSERT_TRUE(t.wait_gone("Stp")) << t.capture();
    t.send_keys("g", true);
    ASSERT_TRUE(t.wait_cells(24, 1, 5, "Stp 1")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 7 ")) << t.capture();
    pause_for(1);
    EXPECT_NE(t.row(2).find("Song number 7 "), std::string::npos) << t.capture();
    EXPECT_EQ(t.cells(24, 1, 5), "Stp 1");
}

TEST(PlayStateEndToEnd, StopClearsTheRepeatLabel) {
    TmuxHarness t;
    start(t);
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("a", true);
    ASSERT_TRUE(t.wait_for("Repeat(A-?)")) << t.capture();
    pause_for(0.5);  // B where A is would be no loop at all
    t.send_keys("b", true);
    ASSERT_TRUE(t.wait_for("Repeat(A-B)")) << t.capture();
    t.send_keys("s", true);
    EXPECT_TRUE(t.wait_for("Repeat(---)")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
}

TEST(PlayStateEndToEnd, AltUpInTheTitleEditorShowsThePauseAtOnce) {
    TmuxHarness t;
    start(t);
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    t.send_keys("M-Up");
    EXPECT_TRUE(t.wait_row(2, "PAUSED", 3)) << t.capture();  // still in the editor
    EXPECT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    t.send_keys("M-Up");
    EXPECT_TRUE(t.wait_row(2, "PLAYING", 3)) << t.capture();
    t.send_keys("Escape");
}

TEST(PlayStateEndToEnd, TheGridShowsExactlyWhatTheListHolds) {
    TmuxHarness t;
    start(t, "  3  1 12  0  5");
    ASSERT_TRUE(t.wait_cells(5, 4, 4, "  3 ")) << t.capture();
    EXPECT_EQ(t.cells(5, 14, 4), " 12 ");
    EXPECT_EQ(t.cells(5, 24, 4), "  5 ");
    t.send_keys("c", true);  // the list is emptied
    ASSERT_TRUE(t.wait_cells(5, 4, 4, "    ")) << t.capture();
    for (int column = 14; column <= 34; column += 5) EXPECT_EQ(t.cells(5, column, 4), "    ") << column << t.capture();
    t.send_keys("c", true);  // filled with all twelve tracks
    ASSERT_TRUE(t.wait_cells(5, 59, 4, " 12 ")) << t.capture();
    t.send_keys("g", true);
    EXPECT_TRUE(t.wait_gone("To add/insert at marker")) << t.capture();
}

TEST(PlayStateEndToEnd, TwentyQuickClicksOnMinusVolAreTwenty) {
    TmuxHarness t;
    start(t);
    t.send_keys("||", true);  // the transport bar: "-VOL+" at its right end
    ASSERT_TRUE(t.wait_row(3, "-VOL+")) << t.capture();
    std::string clicks;
    for (int k = 0; k < 20; ++k) clicks += "\x1b[<0;74;3M\x1b[<0;74;3m";
    t.send_keys(clicks, true);  // no gap between a release and the next press
    EXPECT_TRUE(t.wait_for("Volume(59)")) << t.capture();
    pause_for(0.5);
    EXPECT_NE(t.capture().find("Volume(59)"), std::string::npos) << t.capture();
}

namespace {
// The percentage of the track played, from the panel.
int percent_shown(TmuxHarness& t) { return std::atoi(t.cells(22, 67, 3).c_str()); }
}  // namespace

TEST(PlayStateEndToEnd, BSetAfterASearchBackLoopsBetweenTheTwoPoints) {
    TmuxHarness t;
    // A track of 20 seconds: each second is five percent of it.
    t.env["TUNEDEK_CDROM"] = t.write_file("short.disc", "00:02:00\n00:22:00\nleadout 00:42:00\n");
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    pause_for(9);
    t.send_keys("a", true);
    ASSERT_TRUE(t.wait_for("Repeat(A-?)")) << t.capture();
    const int a = percent_shown(t);
    t.send_keys("Left");  // five seconds back
    pause_for(2);
    t.send_keys("b", true);
    ASSERT_TRUE(t.wait_for("Repeat(A-B)")) << t.capture();
    // The stretch from B to A is heard over and over: neither stuck at A nor past it.
    int lowest = 100, highest = 0;
    for (int k = 0; k < 16; ++k) {
        pause_for(0.5);
        const int now = percent_shown(t);
        lowest = std::min(lowest, now);
        highest = std::max(highest, now);
    }
    EXPECT_LE(highest, a + 3) << t.capture();
    EXPECT_LE(lowest, a - 10) << t.capture();
    EXPECT_NE(t.row(2).find("PLAYING"), std::string::npos) << t.capture();
}

TEST(PlayStateEndToEnd, AListTypedOnAStoppedDriveStartsAtItsFirstStepAndQuickPressesEachCount) {
    TmuxHarness t;
    start(t);
    t.send_keys("++++", true);  // at once, on a stopped drive
    ASSERT_TRUE(t.wait_row(2, "Song number 5 ")) << t.capture();
    pause_for(0.5);
    EXPECT_NE(t.row(2).find("STOPPED"), std::string::npos) << t.capture();
    t.send_keys("g", true);  // the PlayList on: all the tracks
    ASSERT_TRUE(t.wait_for("Prg")) << t.capture();
    t.send_keys("c", true);  // cleared, then typed
    pause_for(0.3);
    t.send_keys("0907", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 9 ")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    pause_for(1);
    EXPECT_NE(t.row(2).find("Song number 9 "), std::string::npos) << t.capture();
    EXPECT_EQ(t.cells(24, 1, 6), "Stp 1 ");
}

TEST(PlayStateEndToEnd, SOnAPausedDriveStopsItAndClearsTheRepeatMode) {
    TmuxHarness t;
    start(t);
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("r", true);
    ASSERT_TRUE(t.wait_for("Repeat(One)")) << t.capture();
    t.send_keys(" ", true);
    ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
    t.send_keys("s", true);
    EXPECT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
    EXPECT_TRUE(t.wait_for("Repeat(---)")) << t.capture();
}

TEST(PlayStateEndToEnd, TheOpenTrayShowsOpenAndNoTitles) {
    TmuxHarness t;
    start(t);
    ASSERT_TRUE(t.wait_row(1, "Twelve Songs")) << t.capture();
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_row(2, "OPEN")) << t.capture();
    EXPECT_TRUE(t.wait_gone("Twelve Songs")) << t.capture();
    EXPECT_EQ(t.row(2).find("Song number"), std::string::npos) << t.capture();
    EXPECT_NE(t.capture().find("Disc(  :  )"), std::string::npos) << t.capture();
    t.send_keys("x", true);
    EXPECT_TRUE(t.wait_row(1, "Twelve Songs")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
    EXPECT_TRUE(t.wait_for("Disc(48:30)")) << t.capture();
}

TEST(PlayStateEndToEnd, ThePlayerStartsAgainAtTheVolumeItsDriveWasLeftAt) {
    TmuxHarness t;
    start(t);
    ASSERT_TRUE(t.wait_for("Volume(99)")) << t.capture();
    t.send_keys("[[[", true);
    ASSERT_TRUE(t.wait_for("Volume(93)")) << t.capture();
    t.send_keys("M-x");
    ASSERT_EQ(t.wait_exit(), 0) << t.capture();
    // The same drive server keeps the drive, and with it the volume.
    t.session = "again";
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    EXPECT_TRUE(t.wait_for("Volume(93)")) << t.capture();
}
