// Lyrics word by word in a real terminal: timed on the timing screen and exported as LRC.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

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

// Polls until the file holds `part`; bounded, generous for a loaded machine.
bool wait_for_text(const std::string& path, const std::string& part, double seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (read_file(path).find(part) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

TEST(LrcEndToEnd, WordSyncTimesALineWordByWordAndTheSavedFileExportsAsEnhancedLrc) {
    TmuxHarness t;
    const std::string library_file = "library/CD" + idnum_of(DISC) + ".T01";
    t.write_file(library_file, "; TITLE: Track 1\r\nOne two\r\nThree\r\n");
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    t.send_keys("F4");
    ASSERT_TRUE(t.wait_for("M=Mode(Karaoke)")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("W for words")) << t.capture();
    t.send_keys("w", true);
    ASSERT_TRUE(t.wait_for("WORDS")) << t.capture();
    // The line's start, its second word, then the last line, which ends the timing and saves.
    for (int k = 0; k < 3; ++k) {
        pause_ms(500);
        t.send_keys("Space");
    }
    const std::string path = t.work_dir + "/" + library_file;
    ASSERT_TRUE(wait_for_text(path, ";WORDS: 0 ")) << t.capture() << read_file(path);
    const std::string file = read_file(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, std::regex(" *([0-9]+) One two\r\n;WORDS: 0 ([0-9]+)\r\n *([0-9]+) Three\r\n")))
        << file;
    const long line = std::stol(m[1]), word = std::stol(m[2]), next = std::stol(m[3]);
    EXPECT_GT(line, 0) << file;
    EXPECT_GT(word, 0) << file;
    EXPECT_GT(next, line + word) << file;
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();

    // Exported under a name ending in .lrc, the word times come out as enhanced LRC.
    t.send_keys("*", true);
    ASSERT_TRUE(t.wait_for("Enter name for file:")) << t.capture();
    t.send_keys("words.lrc", true);
    t.send_keys("Enter");
    const std::string lrc = t.work_dir + "/words.lrc";
    ASSERT_TRUE(wait_for_text(lrc, "Three")) << t.capture();
    const std::string exported = read_file(lrc);
    EXPECT_TRUE(std::regex_search(exported, std::regex("\r\n\\[(\\d\\d:\\d\\d\\.\\d\\d)\\]<\\1>One <\\d\\d:\\d\\d\\.\\d\\d>two\r\n"
                                                       "\\[\\d\\d:\\d\\d\\.\\d\\d\\]Three\r\n$")))
        << exported;
}
