// Keys and mouse clicks reaching their commands in a real terminal.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_harness.hpp"

namespace {
void start_on_twelve_tracks(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}

// A left click as an xterm sends it with SGR mouse reporting: press, then release.
void click(TmuxHarness& t, int row, int column) {
    const std::string at = std::to_string(column) + ";" + std::to_string(row);
    t.send_keys("\x1b[<0;" + at + "M", true);
    t.send_keys("\x1b[<0;" + at + "m", true);
}
}  // namespace

TEST(DispatchEndToEnd, TheBarKeyCyclesTheBarsAndThePlayCellPlays) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("|", true);
    ASSERT_TRUE(t.wait_row(3, "PlayL")) << t.capture();
    t.send_keys("|", true);
    ASSERT_TRUE(t.wait_row(3, "INTRO")) << t.capture();
    EXPECT_EQ(t.cells(3, 33, 1), ">");
    click(t, 3, 33);
    EXPECT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
}

TEST(DispatchEndToEnd, AClickOnABarSeparatorCyclesTheBar) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("||", true);
    ASSERT_TRUE(t.wait_row(3, "INTRO")) << t.capture();
    click(t, 3, 6);
    EXPECT_TRUE(t.wait_row(3, "QUIT")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
}
