// The sound card in a real terminal: a CUE rip of a loud tone plays through the drive server,
// whose sound card the player's bars, scope and mixer read.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.hpp"
#include "support/private_pulse.hpp"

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

// A 44.1 kHz 16-bit stereo WAV file of `stereo` (left, right, ...).
std::string wav_of(const std::vector<int16_t>& stereo) {
    const uint32_t rate = 44100;
    std::string data;
    data.reserve(stereo.size() * 2);
    for (const int16_t v : stereo) put16(data, static_cast<uint16_t>(v));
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

// A 660 Hz tone whose loudness swells and falls one and a half times a second.
std::string swelling_tone_wav(double seconds) {
    const auto pairs = static_cast<uint32_t>(seconds * 44100);
    std::vector<int16_t> stereo;
    stereo.reserve(pairs * 2);
    for (uint32_t n = 0; n < pairs; ++n) {
        const double t = static_cast<double>(n) / 44100;
        const double loudness = 28000 * (0.55 + 0.45 * std::sin(2 * M_PI * 1.5 * t));
        const auto v = static_cast<int16_t>(std::lround(loudness * std::sin(2 * M_PI * 660 * t)));
        stereo.push_back(v);
        stereo.push_back(v);
    }
    return wav_of(stereo);
}

void start_playing(TmuxHarness& t) {
    t.write_file("rip/tone.wav", swelling_tone_wav(30));
    t.env["TUNEDEK_CDROM"] = t.write_file("rip/tone.cue", "FILE \"tone.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
}

// The sound card's views on each output the drives can play to: silent, ALSA with no device
// (it falls back to silence), the sound server (a private one), and ALSA's plug-in for it.
class SoundOnEveryOutput : public testing::TestWithParam<const char*> {
protected:
    PrivatePulse pulse;
    TmuxHarness t;
    void SetUp() override {
        t.env["TUNEDEK_AUDIO"] = GetParam();
        if (std::string(GetParam()) == "null" || std::string(GetParam()) == "alsa") return;
        std::string why;
        if (!pulse.start(why)) GTEST_SKIP() << "no private sound server: " << why;
        t.env["PULSE_SERVER"] = pulse.server;
    }
};

std::string output_name(const testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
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

TEST_P(SoundOnEveryOutput, TheFrequencyBarsRiseAndMoveWithTheSound) {
    start_playing(t);
    t.send_keys("F7");
    ASSERT_TRUE(t.wait_for("FreqBrs")) << t.capture();
    ASSERT_TRUE(eventually(t, [&] { return t.row(20).find(LOWER_HALF + LOWER_HALF + LOWER_HALF) != std::string::npos; }))
        << t.capture();
    const std::string first = work_area(t);
    EXPECT_TRUE(eventually(t, [&] { return work_area(t) != first; })) << first;
}

TEST_P(SoundOnEveryOutput, TheScopeDrawsTheWaveAndGoesFlatWhenMuted) {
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

TEST_P(SoundOnEveryOutput, AltSShowsTheSevenMixerScales) {
    start_playing(t);
    t.send_keys("M-s");
    ASSERT_TRUE(t.wait_for("SoundBlaster Pro / 16* Mixer")) << t.capture();
    const char* names[] = {"Main    ", "Line    ", "CD      ", "Wave    ", "MIDI    ", "Treble *", "Bass   *"};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(t.cells(2 * i + 4, 12, 8), names[i - 1]) << t.capture();
    EXPECT_EQ(t.cells(6, 20, 3), " [\xE2\x96\x88");  // the master at full
    EXPECT_EQ(t.cells(8, 20, 3), " [\xE2\x96\x92");  // the line input off
    EXPECT_TRUE(t.wait_for("Use UP/DOWN to select Scale, LEFT/RIGHT to adjust.")) << t.capture();
}

TEST_P(SoundOnEveryOutput, TheVolumeKeysLowerAndRaiseTheVolume) {
    start_playing(t);
    t.send_keys("[[[", true);
    ASSERT_TRUE(t.wait_for("Volume(93)")) << t.capture();
    t.send_keys("]", true);
    EXPECT_TRUE(t.wait_for("Volume(95)")) << t.capture();
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundOnEveryOutput, testing::Values("null", "alsa", "pulse", "alsa:pulse"), output_name);

namespace {
constexpr int RAMP_BASE = 1000;

// Disc frames `first`.. `first + count - 1` of a ramp whose every pair says where it lies on
// the disc (left: RAMP_BASE + the frame, right: the pair in the frame), as ramp_places reads it.
std::vector<int16_t> disc_ramp(int first, int count) {
    std::vector<int16_t> stereo;
    for (int f = first; f < first + count; ++f)
        for (int i = 0; i < 588; ++i) {
            stereo.push_back(static_cast<int16_t>(RAMP_BASE + f));
            stereo.push_back(static_cast<int16_t>(i * 50 - 14700));
        }
    return stereo;
}

}  // namespace

// The rip as the common rippers write it, each track's pregap at the end of the file before:
// what the player plays through the sound server, recorded from a private server's monitor, is
// the disc to the sample, across the files, a pause and a search.
TEST(SoundEndToEnd, WhatThePlayerPlaysThroughTheSoundServerIsTheDiscToTheSample) {
    PrivatePulse pulse;
    std::string why;
    if (!pulse.start(why)) GTEST_SKIP() << "no private sound server: " << why;
    TmuxHarness t;
    t.write_file("rip/01.wav", wav_of(disc_ramp(0, 300)));    // track 1, then 2 s of track 2's pregap
    t.write_file("rip/02.wav", wav_of(disc_ramp(300, 300)));  // track 2, then 1 s of track 3's pregap
    t.write_file("rip/03.wav", wav_of(disc_ramp(600, 750)));  // track 3
    t.env["TUNEDEK_CDROM"] = t.write_file(
        "rip/disc.cue",
        "FILE \"01.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    INDEX 00 00:02:00\r\n"
        "FILE \"02.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 00:03:00\r\n"
        "FILE \"03.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n");
    t.env["TUNEDEK_AUDIO"] = "pulse";
    t.env["PULSE_SERVER"] = pulse.server;
    // At the player's top volume, 99, the drive plays the disc as recorded: every pair exact.
    PrivatePulse::Recording recording = pulse.record();
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));  // into the second file
    t.send_keys(" ", true);
    ASSERT_TRUE(t.wait_for("PAUSED")) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.send_keys(" ", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    // Into the third file, whose track is shown from about where the file begins.
    ASSERT_TRUE(t.wait_row(2, "TRACK: Track 3 ", 20)) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    t.send_keys("Right");
    // The search plays to the end of the disc: 18 s of it less what was played and skipped.
    ASSERT_TRUE(t.wait_for("STOPPED", 30)) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto runs = place_runs(ramp_places(PrivatePulse::finish(recording), RAMP_BASE));
    std::string shown = std::to_string(runs.size()) + " runs:";
    for (size_t k = 0; k < runs.size() && k < 8; ++k)
        shown += " " + std::to_string(runs[k].first) + ".." + std::to_string(runs[k].second);
    // Two runs: from the start, across both files and the pause, to the search; and from the
    // search's frame to the end of the disc. No pair wrong, twice or missing.
    ASSERT_EQ(runs.size(), 2u) << shown;
    EXPECT_EQ(runs[0].first, 0) << shown;
    EXPECT_GT(runs[0].second, 600 * 588) << shown;
    EXPECT_EQ(runs[1].first % 588, 0) << shown;
    EXPECT_EQ(runs[1].second, 1350 * 588 - 1) << shown;
    // The search lands 5 s on from the sound heard at the key: within a frame, less what the
    // sound ran on while the key went to the drive. That is a few milliseconds on an idle machine
    // and tens on a loaded one, so it is bounded far below the second of sound the server holds
    // queued, which a search counted from what was handed over would skip.
    const int64_t past_target = runs[1].first - (runs[0].second + 1 + 375 * 588);
    EXPECT_LE(past_target, 0) << shown;
    EXPECT_GE(past_target, -588 - 44100 / 4) << shown;
}
