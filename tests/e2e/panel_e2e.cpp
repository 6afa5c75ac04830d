// The player's frame and status panel in a real terminal.
#include <gtest/gtest.h>

#include "e2e/tmux_harness.hpp"

namespace {
void start_on_twelve_tracks(TmuxHarness& t, const std::vector<std::string>& args = {}) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start(args);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}
}  // namespace

TEST(PanelEndToEnd, ShowsAStoppedDisc) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    const std::string screen = t.capture();
    EXPECT_EQ(t.cells(1, 2, 6), "DISC: ");
    EXPECT_EQ(t.cells(2, 1, 7), "TRACK: ");
    EXPECT_NE(screen.find("Disc(48:30)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Volume(99) Repeat(---)"), std::string::npos) << screen;
    EXPECT_NE(t.row(25).find("H=Help M=Mode(PlayLst)"), std::string::npos) << screen;
}

TEST(PanelEndToEnd, TCyclesTheTimeLabels) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    EXPECT_EQ(t.cells(22, 20, 7), "Elapsed");
    t.send_keys("t", true);
    ASSERT_TRUE(t.wait_for(" Remain")) << t.capture();
    t.send_keys("t", true);
    ASSERT_TRUE(t.wait_for("     CD")) << t.capture();
    EXPECT_EQ(t.cells(22, 20, 7), "Elapsed");
    EXPECT_EQ(t.cells(23, 20, 7), "     CD");
}

TEST(PanelEndToEnd, FullScreenHidesThePanel) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("f", true);
    ASSERT_TRUE(t.wait_gone("Volume(")) << t.capture();
    EXPECT_EQ(t.cells(1, 73, 8), "H=Help  ");
    t.send_keys("f", true);
    EXPECT_TRUE(t.wait_for("Volume(99)")) << t.capture();
}

TEST(PanelEndToEnd, AnEmptyDriveShowsNoDiscInLargeLetters) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = "empty";
    t.start();
    // The large "No" stands in the track-number field, "Disc" in the time field.
    ASSERT_TRUE(t.wait_row(22, "\u2588")) << t.capture();
    EXPECT_NE(t.cells(22, 7, 13), std::string(13, ' ')) << t.capture();
    EXPECT_NE(t.cells(22, 28, 20), std::string(20, ' ')) << t.capture();
}

TEST(PanelEndToEnd, NoDrivesAtAllEndsAtOnce) {
    std::map<std::string, std::string> env{{"TUNEDEK_CDROM", ""}, {"TERM", "dumb"}};
    std::string output;
    EXPECT_EQ(run_plain(env, {}, output), 0);
    EXPECT_NE(output.find("No CD-ROM driver!"), std::string::npos) << output;
}

TEST(PanelEndToEnd, AltXQuitsAndRestoresTheTerminal) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    EXPECT_EQ(t.tmux_format("#{alternate_on}"), "1");
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.tmux_format("#{alternate_on}"), "0");
    EXPECT_EQ(t.tmux_format("#{cursor_flag}"), "1");
}

TEST(PanelEndToEnd, QuitAsksFirst) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("q", true);
    ASSERT_TRUE(t.wait_for("\u2588")) << t.capture();  // the question stands in large letters
    t.send_keys("n", true);
    EXPECT_EQ(t.wait_exit(1), -1);
    t.send_keys("q", true);
    t.send_keys("y", true);
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(PanelEndToEnd, FiftyLinesWhenTheTerminalHasThem) {
    TmuxHarness t;
    t.rows = 50;
    t.write_file("library/tunedek.cfg", "VIDEO = 2\r\n");
    start_on_twelve_tracks(t);
    t.send_keys("v", true);
    ASSERT_TRUE(t.wait_row(50, "H=Help M=Mode(PlayLst)")) << t.capture();
    EXPECT_TRUE(t.wait_row(49, "Volume(99)")) << t.capture();
}

TEST(PanelEndToEnd, AnAlternateHeightTheTerminalLacksIsReported) {
    TmuxHarness t;
    t.write_file("library/tunedek.cfg", "VIDEO = 1\r\n");
    start_on_twelve_tracks(t);
    t.send_keys("v", true);
    ASSERT_TRUE(t.wait_for("The alternate video mode is not supported on this video card.")) << t.capture();
    ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_gone("Press any key...")) << t.capture();
    EXPECT_NE(t.row(25).find("H=Help M=Mode(PlayLst)"), std::string::npos) << t.capture();
}
