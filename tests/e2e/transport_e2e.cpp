// Playing a disc from the keyboard in a real terminal.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
// The twelve-track fixture is 48:30:17 long, so its IDNUM is 218267.
std::string library_with_titles() {
    std::string file = "Twelve Songs\r\n";
    for (int k = 1; k <= 12; ++k) file += "Song number " + std::to_string(k) + "\r\n";
    return file + "\r\n";
}

void start(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.write_file("library/CD218267.CD", library_with_titles());
    t.start();
    ASSERT_TRUE(t.wait_for("Song number 1")) << t.capture();
}
}  // namespace

TEST(TransportEndToEnd, PlayPauseAndEntry) {
    TmuxHarness t;
    start(t);
    EXPECT_EQ(t.cells(1, 8, 12), "Twelve Songs");
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    ASSERT_TRUE(t.wait_row(22, "  1% of") || t.wait_gone("  0% of", 4)) << t.capture();
    t.send_keys(" ", true);
    ASSERT_TRUE(t.wait_for("PAUSED")) << t.capture();
    EXPECT_NE(t.capture(true).find("\x1b[5"), std::string::npos);  // it blinks
    t.send_keys("12", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 12")) << t.capture();
    EXPECT_TRUE(t.wait_for("PLAYING"));
    t.send_keys("+", true);
    ASSERT_TRUE(t.wait_row(2, "Song number 1 ")) << t.capture();
    t.send_keys("-", true);
    EXPECT_TRUE(t.wait_row(2, "Song number 12")) << t.capture();
}

TEST(TransportEndToEnd, RepeatCyclesAndEjectForgetsTheDisc) {
    TmuxHarness t;
    start(t);
    for (const char* mode : {"One", "STP", "All", "---"}) {
        t.send_keys("r", true);
        EXPECT_TRUE(t.wait_for(std::string("Repeat(") + mode + ")")) << mode << t.capture();
    }
    // The large track number gives way to a large "No", and comes back when the tray closes.
    const std::string track_number = t.cells(22, 7, 13);
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_cells_change(22, 7, 13, track_number)) << t.capture();
    t.send_keys("x", true);
    EXPECT_TRUE(t.wait_cells(22, 7, 13, track_number)) << t.capture();
}

TEST(TransportEndToEnd, LessAndGreaterSwitchDrives) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc()) + ";empty";
    t.write_file("library/CD218267.CD", library_with_titles());
    t.start();
    ASSERT_TRUE(t.wait_for("Drive(D)")) << t.capture();
    ASSERT_TRUE(t.wait_for("Song number 1")) << t.capture();
    const std::string track_number = t.cells(22, 7, 13);
    t.send_keys(">", true);
    ASSERT_TRUE(t.wait_for("Drive(E)")) << t.capture();
    EXPECT_TRUE(t.wait_cells_change(22, 7, 13, track_number)) << t.capture();  // a large "No"
    t.send_keys("<", true);
    EXPECT_TRUE(t.wait_for("Drive(D)")) << t.capture();
    EXPECT_TRUE(t.wait_cells(22, 7, 13, track_number)) << t.capture();
}
