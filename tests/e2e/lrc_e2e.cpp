// Lyrics word by word in a real terminal: an LRC file beside a rip sung in the karaoke view, and
// a line timed on the timing screen and exported as LRC.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
// Two tracks of four minutes.
const char* const DISC = "00:02:00\n04:02:00\nleadout 08:02:00\n";

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A WAV file of `seconds` of silence, CD format.
std::string silent_wav(int seconds) {
    const uint32_t data = static_cast<uint32_t>(seconds) * 44100 * 4;
    auto word = [](uint32_t v, int bytes) {
        std::string out;
        for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
        return out;
    };
    return "RIFF" + word(36 + data, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(2, 2) + word(44100, 4) +
           word(44100 * 4, 4) + word(4, 2) + word(16, 2) + "data" + word(data, 4) + std::string(data, '\0');
}

constexpr int ANSI_GREY = 7, ANSI_YELLOW = 11;

// Where the inked cells of the large line stand, by colour: the rightmost sung one and the
// leftmost one still to sing (0 when there is none).
struct Boundary {
    int last_sung = 0, first_unsung = 0, inked = 0;
};

Boundary boundary_of(const std::string& capture, int top, int bottom) {
    const std::vector<std::vector<CapturedCell>> rows = parse_capture(capture);
    Boundary b;
    for (int r = top; r <= bottom && r <= static_cast<int>(rows.size()); ++r) {
        const std::vector<CapturedCell>& row = rows[static_cast<size_t>(r - 1)];
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c].glyph == " ") continue;
            ++b.inked;
            const int column = static_cast<int>(c) + 1;
            if (row[c].fg == ANSI_YELLOW) b.last_sung = std::max(b.last_sung, column);
            if (row[c].fg == ANSI_GREY && (b.first_unsung == 0 || column < b.first_unsung)) b.first_unsung = column;
        }
    }
    return b;
}

// Polls the large line until its boundary passes `test`; bounded, generous for a loaded machine.
template <typename Test>
bool sung_until(TmuxHarness& t, Test test, Boundary& b, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        b = boundary_of(t.capture(true), 4, 19);
        if (test(b)) return true;
        pause_ms(40);
    }
    return false;
}

// The track time the drive reports now, in seconds, asked by a second run of the program.
int elapsed_seconds(TmuxHarness& t) {
    std::string out;
    if (run_plain(t.env, {"ELAP"}, out) != 0 || out.size() < 5) return -1;
    return std::stoi(out.substr(0, 2)) * 60 + std::stoi(out.substr(3, 2));
}

// Starts the player, plays track 1 and shows the karaoke view.
bool play_in_karaoke(TmuxHarness& t) {
    t.start();
    if (!t.wait_for("STOPPED")) return false;
    t.send_keys("p", true);
    if (!t.wait_for("PLAYING")) return false;
    t.send_keys("F4");
    return t.wait_for("M=Mode(Karaoke)");
}
}  // namespace

TEST(LrcEndToEnd, ARipsWordTimedLrcColoursTheKaraokeLineWordByWordInStepWithThePlay) {
    TmuxHarness t;
    t.write_file("rip/01 Song.wav", silent_wav(20));
    t.write_file("rip/01 Song.lrc", "[ar:Someone]\n[00:01.00]<00:01.00>Alpha <00:04.00>Beta\n[00:15.00]End\n");
    t.env["TUNEDEK_CDROM"] = t.work_dir + "/rip";
    ASSERT_TRUE(play_in_karaoke(t)) << t.capture();
    const auto seen = [&](auto test, Boundary& b) { return sung_until(t, test, b); };
    // First "Alpha" is sung and "Beta" waits to its right, while the play is between their times.
    Boundary b;
    ASSERT_TRUE(seen([](const Boundary& x) { return x.last_sung > 0 && x.first_unsung > 0; }, b)) << t.capture(true);
    const int first_moment = elapsed_seconds(t);
    EXPECT_LT(b.last_sung, b.first_unsung) << t.capture(true);
    EXPECT_GE(first_moment, 1);
    EXPECT_LE(first_moment, 4);
    // Then the whole line, once the play has passed "Beta"'s time.
    ASSERT_TRUE(seen([](const Boundary& x) { return x.inked > 12 && x.first_unsung == 0; }, b)) << t.capture(true);
    EXPECT_GE(elapsed_seconds(t), 4);
    EXPECT_GT(b.last_sung, 0);
}

TEST(LrcEndToEnd, ALineInAScriptWithoutSpacesIsSungLetterByLetterInUnifontBlocks) {
    // Greek capitals the big font lacks, one word time each and no blank between them: each is
    // drawn from Unifont (six columns of blocks) and lit at its own time.
    TmuxHarness t;
    t.write_file("rip/01 Song.wav", silent_wav(20));
    t.write_file("rip/01 Song.lrc", "[00:01.00]<00:01.00>Σ<00:04.00>Ω<00:07.00>Φ\n[00:15.00]End\n");
    t.env["TUNEDEK_CDROM"] = t.work_dir + "/rip";
    ASSERT_TRUE(play_in_karaoke(t)) << t.capture();
    const auto seen = [&](auto test, Boundary& b) { return sung_until(t, test, b); };
    Boundary b;
    ASSERT_TRUE(seen([](const Boundary& x) { return x.last_sung > 0 && x.first_unsung > 0; }, b)) << t.capture(true);
    EXPECT_LE(b.last_sung, 6) << t.capture(true);
    EXPECT_GT(b.first_unsung, b.last_sung) << t.capture(true);
    // The big line is made of block glyphs only, not of the letters themselves.
    std::string big;
    for (int row = 4; row <= 8; ++row) big += t.cells(row, 1, 18);
    for (const char* letter : {"Σ", "Ω", "Φ"}) EXPECT_EQ(big.find(letter), std::string::npos) << big;
    EXPECT_NE(big.find("▀"), std::string::npos) << big;
    EXPECT_NE(big.find("▄"), std::string::npos) << big;
    // Then the second letter, and last the whole line.
    ASSERT_TRUE(seen([](const Boundary& x) { return x.last_sung > 6 && x.last_sung <= 12 && x.first_unsung > 12; }, b))
        << t.capture(true);
    ASSERT_TRUE(seen([](const Boundary& x) { return x.last_sung > 12 && x.first_unsung == 0; }, b)) << t.capture(true);
}

TEST(LrcEndToEnd, WordSyncTimesALineWordByWordAndTheSavedFileExportsAsEnhancedLrc) {
    TmuxHarness t;
    const std::string library_file = "library/CD" + idnum_of(DISC) + ".T01";
    t.write_file(library_file, "; TITLE: Track 1\r\nOne two\r\nThree\r\n");
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    ASSERT_TRUE(play_in_karaoke(t)) << t.capture();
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
    ASSERT_TRUE(wait_for_file_text(path, ";WORDS: 0 ")) << t.capture() << file_contents(path);
    const std::string file = file_contents(path);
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
    ASSERT_TRUE(wait_for_file_text(lrc, "Three")) << t.capture();
    const std::string exported = file_contents(lrc);
    EXPECT_TRUE(std::regex_search(exported, std::regex("\r\n\\[(\\d\\d:\\d\\d\\.\\d\\d)\\]<\\1>One <\\d\\d:\\d\\d\\.\\d\\d>two\r\n"
                                                       "\\[\\d\\d:\\d\\d\\.\\d\\d\\]Three\r\n$")))
        << exported;
}
