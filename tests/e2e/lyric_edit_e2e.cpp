// Typing lyrics in the Lyrics view and timing them in the Karaoke view, in a real terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.hpp"

namespace {
// Two tracks of four minutes.
const char* const DISC = "00:02:00\n04:02:00\nleadout 08:02:00\n";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// Polls until the file exists and `ready` holds for its content; bounded.
template <typename Ready>
bool wait_for_file(const std::string& path, Ready ready, double seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path) && ready(read_file(path))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string lyrics_path(TmuxHarness& t) { return t.work_dir + "/library/CD" + idnum_of(DISC) + ".T01"; }

void start_playing(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
}

void expect_header(const std::vector<std::string>& lines, const std::string& file) {
    ASSERT_GE(lines.size(), 3u) << file;
    EXPECT_EQ(lines[0].rfind("; TITLE: ", 0), 0u) << file;
    EXPECT_EQ(lines[1].rfind("; CD   : ", 0), 0u) << file;
    EXPECT_EQ(lines[2], "; ------") << file;
}
}  // namespace

TEST(LyricEditEndToEnd, TwoLinesTypedInTheLyricsViewAreSavedWithTheHeaderOnEsc) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("F3");
    ASSERT_TRUE(t.wait_for("M=Mode(Lyrics )")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("Line:  1")) << t.capture();
    t.send_keys("First words", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_for("Line:  2")) << t.capture();
    t.send_keys("Second words", true);
    ASSERT_TRUE(t.wait_for("Second words")) << t.capture();
    t.send_keys("Escape");

    const std::string path = lyrics_path(t);
    ASSERT_TRUE(wait_for_file(path, [](const std::string& text) { return !text.empty(); })) << t.capture();
    const std::string file = read_file(path);
    const std::vector<std::string> lines = crlf_lines(file);
    expect_header(lines, file);
    ASSERT_EQ(lines.size(), 5u) << file;
    EXPECT_EQ(lines[3], "First words");
    EXPECT_EQ(lines[4], "Second words");
}

TEST(LyricEditEndToEnd, TappingSpaceAtEachLineInTheKaraokeViewSavesTheTimes) {
    TmuxHarness t;
    t.write_file("library/CD" + idnum_of(DISC) + ".T01", "; TITLE: Track 1\r\nOne\r\nTwo\r\nThree\r\n");
    start_playing(t);
    const std::string path = lyrics_path(t);
    t.send_keys("F4");
    ASSERT_TRUE(t.wait_for("M=Mode(Karaoke)")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("Press I for Initial Sync")) << t.capture();
    ASSERT_TRUE(t.wait_for("INITIAL SYNC CONTROLS:")) << t.capture();
    t.send_keys("i", true);
    ASSERT_TRUE(t.wait_for("SYNC'ING")) << t.capture();
    // The track plays from its start; each line is tapped a little later.
    for (int k = 0; k < 3; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        t.send_keys("Space");
    }

    const auto timed = [](const std::string& text) { return text.find("Three") != std::string::npos &&
                                                             text.find(" One\r\n") != std::string::npos; };
    ASSERT_TRUE(wait_for_file(path, timed)) << t.capture() << read_file(path);
    const std::string file = read_file(path);
    const std::vector<std::string> lines = crlf_lines(file);
    expect_header(lines, file);
    ASSERT_EQ(lines.size(), 6u) << file;
    const char* const texts[] = {"One", "Two", "Three"};
    long previous = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string& line = lines[static_cast<size_t>(3 + k)];
        ASSERT_GE(line.size(), 9u) << file;
        // Eight columns of time, right-aligned, a blank, then the text.
        EXPECT_EQ(line.substr(8, 1), " ") << file;
        EXPECT_EQ(line.substr(9), texts[k]) << file;
        const long time = std::strtol(line.substr(0, 8).c_str(), nullptr, 10);
        EXPECT_GT(time, previous) << file;
        EXPECT_LT(time, 75 * 60) << file;
        previous = time;
    }
    // The screen is left and the disc plays on.
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
}
