// Editing the titles in a real terminal, and the Quit question.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
const char* const INFO_NAME = "CD218267.CD";  // the twelve-track disc's IDNUM

void start_on_twelve_tracks(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Polls until the file exists with content; bounded.
bool wait_for_file(const std::string& path, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path) && !read_file(path).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Backspace in the first column empties the field; then the text, then `end`.
void replace_field(TmuxHarness& t, const std::string& text, const std::string& end) {
    t.send_keys("BSpace");
    t.send_keys(text, true);
    t.send_keys(end);
}
}  // namespace

TEST(TitleEditEndToEnd, TitlesTypedInTheTrackListAreSavedAndComeBackWithTheDisc) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    ASSERT_TRUE(t.wait_for("Track 12")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    replace_field(t, "Evening Tape", "Enter");
    ASSERT_TRUE(t.wait_row(1, "Evening Tape")) << t.capture();
    replace_field(t, "Overture", "Enter");
    replace_field(t, "Second Song", "Enter");
    ASSERT_TRUE(t.wait_row(5, "Second Song")) << t.capture();
    t.send_keys("Enter");
    t.send_keys("Escape");

    const std::string path = t.work_dir + "/library/" + INFO_NAME;
    ASSERT_TRUE(wait_for_file(path)) << t.capture();
    const std::string file = read_file(path);
    EXPECT_EQ(file.rfind("Evening Tape\r\nOverture\r\nSecond Song\r\nTrack 3\r\nTrack 4\r\n", 0), 0u) << file;

    // The tray out and in again: the disc is identified afresh and its titles read back.
    const std::string track_number = t.cells(22, 7, 13);
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_cells_change(22, 7, 13, track_number)) << t.capture();
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_cells(22, 7, 13, track_number)) << t.capture();
    EXPECT_TRUE(t.wait_row(1, "Evening Tape")) << t.capture();
    EXPECT_TRUE(t.wait_row(4, "Overture")) << t.capture();
    EXPECT_TRUE(t.wait_row(5, "Second Song")) << t.capture();
}

TEST(TitleEditEndToEnd, QuitAsksFirstAndOnlyYesEndsThePlayer) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("q", true);
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    t.send_keys("n", true);
    ASSERT_TRUE(t.wait_gone("Press: Y for Yes")) << t.capture();
    EXPECT_EQ(t.wait_exit(1), -1) << "still running after No";
    EXPECT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("q", true);
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    t.send_keys("y", true);
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}
