// The sound card in a real terminal: a CUE rip of a loud tone plays through the drive server,
// whose sound card the player's bars, scope and mixer read.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace {
const std::string LOWER_HALF = "\xE2\x96\x84", UPPER_HALF = "\xE2\x96\x80";  // ▄ ▀

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A 660 Hz tone whose loudness swells and falls one and a half times a second.
std::string swelling_tone_wav(double seconds) {
    const uint32_t rate = 44100, pairs = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(pairs * 4);
    for (uint32_t n = 0; n < pairs; ++n) {
        const double t = static_cast<double>(n) / rate;
        const double loudness = 28000 * (0.55 + 0.45 * std::sin(2 * M_PI * 1.5 * t));
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(loudness * std::sin(2 * M_PI * 660 * t))));
        put16(data, v);
        put16(data, v);
    }
    std::string wav = "RIFF";
    put32(wav, 36 + static_cast<uint32_t>(data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 2);
    put32(wav, rate);
    put32(wav, rate * 4);
    put16(wav, 4);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<uint32_t>(data.size()));
    return wav + data;
}

void start_playing(TmuxHarness& t) {
    t.write_file("rip/tone.wav", swelling_tone_wav(30));
    t.env["TUNEDEK_CDROM"] = t.write_file("rip/tone.cue", "FILE \"tone.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
}

std::string work_area(TmuxHarness& t) {
    std::string out;
    for (int row = 4; row <= 20; ++row) out += t.row(row) + "\n";
    return out;
}

bool eventually(TmuxHarness& t, const std::function<bool()>& test, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    (void)t;
    return false;
}

// The rows of the work area on which the scope shows a point.
std::set<int> scope_rows(TmuxHarness& t) {
    std::set<int> rows;
    for (int row = 4; row <= 20; ++row) {
        const std::string text = t.row(row);
        if (text.find(LOWER_HALF) != std::string::npos || text.find(UPPER_HALF) != std::string::npos) rows.insert(row);
    }
    return rows;
}
}  // namespace

TEST(SoundEndToEnd, TheFrequencyBarsRiseAndMoveWithTheSound) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("F7");
    ASSERT_TRUE(t.wait_for("FreqBrs")) << t.capture();
    ASSERT_TRUE(eventually(t, [&] { return t.row(20).find(LOWER_HALF + LOWER_HALF + LOWER_HALF) != std::string::npos; }))
        << t.capture();
    const std::string first = work_area(t);
    EXPECT_TRUE(eventually(t, [&] { return work_area(t) != first; })) << first;
}

TEST(SoundEndToEnd, TheScopeDrawsTheWaveAndGoesFlatWhenMuted) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("F8");
    ASSERT_TRUE(t.wait_for("Scope")) << t.capture();
    ASSERT_TRUE(eventually(t, [&] { return scope_rows(t).size() >= 6; })) << t.capture();
    t.send_keys("=", true);  // mute: the drive's output, and so the card's input, falls silent
    ASSERT_TRUE(t.wait_for("Volume( 0)")) << t.capture();
    EXPECT_TRUE(eventually(t, [&] { return scope_rows(t) == std::set<int>{12}; })) << t.capture();
    t.send_keys("=", true);
    ASSERT_TRUE(t.wait_for("Volume(99)")) << t.capture();
    EXPECT_TRUE(eventually(t, [&] { return scope_rows(t).size() >= 6; })) << t.capture();
}

TEST(SoundEndToEnd, AltSShowsTheSevenMixerScales) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("M-s");
    ASSERT_TRUE(t.wait_for("SoundBlaster Pro / 16* Mixer")) << t.capture();
    const char* names[] = {"Main    ", "Line    ", "CD      ", "Wave    ", "MIDI    ", "Treble *", "Bass   *"};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(t.cells(2 * i + 4, 12, 8), names[i - 1]) << t.capture();
    EXPECT_EQ(t.cells(6, 20, 3), " [\xE2\x96\x88");  // the master at full
    EXPECT_EQ(t.cells(8, 20, 3), " [\xE2\x96\x92");  // the line input off
    EXPECT_TRUE(t.wait_for("Use UP/DOWN to select Scale, LEFT/RIGHT to adjust.")) << t.capture();
}

TEST(SoundEndToEnd, TheVolumeKeysLowerAndRaiseTheVolume) {
    TmuxHarness t;
    start_playing(t);
    t.send_keys("[[[", true);
    ASSERT_TRUE(t.wait_for("Volume(93)")) << t.capture();
    t.send_keys("]", true);
    EXPECT_TRUE(t.wait_for("Volume(95)")) << t.capture();
}
