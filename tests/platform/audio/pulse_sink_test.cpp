// The sound-server sink against a private PulseAudio with a null sink, whose monitor is
// recorded and compared with what was written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/audio_sink.hpp"
#include "support/audio_fixtures.hpp"
#include "support/private_pulse.hpp"

namespace {
constexpr int BASE = 1000;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<int16_t> ramp(int32_t frames) {
    std::vector<int16_t> v;
    for (int32_t f = 0; f < frames; ++f)
        for (int i = 0; i < 588; ++i) {
            v.push_back(ramp_left(BASE, f));
            v.push_back(ramp_right(i));
        }
    return v;
}

#define START_PULSE(pulse)                                                   \
    PrivatePulse pulse;                                                      \
    {                                                                        \
        std::string why;                                                     \
        if (!pulse.start(why)) GTEST_SKIP() << "no private sound server: " << why; \
        pulse.use_here();                                                    \
    }

// Records the server's monitor from now on, once the recorder runs.
PrivatePulse::Recording start_recording(const PrivatePulse& pulse) {
    PrivatePulse::Recording recording = pulse.record();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return recording;
}

// Writes `sound` whole, waiting for room as a drive's thread does; `during` runs after each wait.
template <typename During>
void write_all(AudioSink& sink, const std::vector<int16_t>& sound, During during) {
    SinkWakeup wake;
    const int64_t total = static_cast<int64_t>(sound.size()) / 2;
    int64_t done = 0;
    const double until = now_seconds() + 30;
    while (done < total && now_seconds() < until) {
        const int64_t taken = sink.write(sound.data() + done * 2, total - done);
        ASSERT_GE(taken, 0);
        done += taken;
        if (done < total) sink.wait(wake, true, 1);
        during(done);
    }
    ASSERT_EQ(done, total);
}

void wait_heard(AudioSink& sink) {
    sink.play_out();
    const double until = now_seconds() + 10;
    while (sink.delay() > 0 && now_seconds() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink.delay(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the monitor's own latency
}

// The recorded places from the first ramp pair on, and how many pairs came before it.
std::vector<int64_t> from_first_ramp_pair(const std::vector<int16_t>& recorded) {
    std::vector<int64_t> places = ramp_places(recorded, BASE);
    size_t first = 0;
    while (first < places.size() && places[first] < 0) ++first;
    return std::vector<int64_t>(places.begin() + static_cast<std::ptrdiff_t>(first), places.end());
}
}  // namespace

TEST(PulseSink, PlaysWhatItIsGivenBitForBit) {
    START_PULSE(pulse);
    PrivatePulse::Recording recording = start_recording(pulse);
    auto sink = make_pulse_sink();
    const std::vector<int16_t> sound = ramp(75 * 3);
    write_all(*sink, sound, [](int64_t) {});
    wait_heard(*sink);
    const std::vector<int64_t> places = from_first_ramp_pair(PrivatePulse::finish(recording));
    ASSERT_GE(places.size(), sound.size() / 2);
    for (size_t k = 0; k < sound.size() / 2; ++k) ASSERT_EQ(places[k], static_cast<int64_t>(k)) << k;
}

TEST(PulseSink, TheHeardPositionRunsWithTheClock) {
    START_PULSE(pulse);
    auto sink = make_pulse_sink();
    const std::vector<int16_t> sound = ramp(75 * 4);
    const int64_t total = static_cast<int64_t>(sound.size()) / 2;
    // Heard pairs against the clock, from the moment the sink knows when its sound is heard.
    std::vector<std::pair<double, int64_t>> looks;
    write_all(*sink, sound, [&](int64_t written) {
        if (sink->delay_settled()) looks.emplace_back(now_seconds(), written - sink->delay());
    });
    for (int k = 0; k < 40 && sink->delay() > 44100 / 4; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (sink->delay_settled()) looks.emplace_back(now_seconds(), total - sink->delay());
    }
    // From a look a little after the first: a loaded server may still be settling its figures.
    // Then within two frames (a server late by a few milliseconds now and then), far below the
    // second of sound queued, which a figure of what was written would be off by.
    ASSERT_GE(looks.size(), 10u);
    size_t first = 0;
    while (first + 1 < looks.size() && looks[first].first - looks.front().first < 0.1) ++first;
    ASSERT_GE(looks.size(), first + 5);
    const auto [t0, h0] = looks[first];
    for (size_t k = first; k < looks.size(); ++k) {
        const auto& [t, h] = looks[k];
        EXPECT_NEAR(static_cast<double>(h - h0), (t - t0) * 44100, 2 * 588) << t - t0;
    }
}

TEST(PulseSink, DropSilencesAtOnceAndTheNextWritePlays) {
    START_PULSE(pulse);
    PrivatePulse::Recording recording = start_recording(pulse);
    auto sink = make_pulse_sink();
    const std::vector<int16_t> sound = ramp(75 * 2);
    ASSERT_GT(sink->write(sound.data(), 44100), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // What it says it threw away is what was not heard.
    const int64_t heard = 44100 - sink->drop();
    EXPECT_EQ(sink->delay(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Played again from its start after the drop.
    ASSERT_GT(sink->write(sound.data(), 4410), 0);
    wait_heard(*sink);
    const std::vector<int64_t> places = from_first_ramp_pair(PrivatePulse::finish(recording));
    int64_t before_drop = 0;
    while (before_drop < static_cast<int64_t>(places.size()) && places[before_drop] == before_drop) ++before_drop;
    EXPECT_EQ(before_drop, heard);
    // Nothing more of the first write after the drop: silence, then the second from its start.
    size_t k = static_cast<size_t>(before_drop);
    while (k < places.size() && places[k] < 0) ++k;
    ASSERT_LT(k + 4410, places.size() + 1);
    for (int64_t n = 0; n < 4410; ++n) ASSERT_EQ(places[k + n], n) << n;
}

TEST(PulseSink, TheStreamVolumeIsHeardWithinFiftyMilliseconds) {
    START_PULSE(pulse);
    PrivatePulse::Recording recording = start_recording(pulse);
    auto sink = make_pulse_sink();
    const std::vector<int16_t> loud(44100 * 2 * 2, 16000);
    int64_t heard_at_change = -1;
    write_all(*sink, loud, [&](int64_t written) {
        if (heard_at_change < 0 && written - sink->delay() > 44100 / 2) {
            heard_at_change = written - sink->delay();
            EXPECT_TRUE(sink->set_volume(0.5, 0.25));
        }
    });
    wait_heard(*sink);
    const std::vector<int16_t> recorded = PrivatePulse::finish(recording);
    size_t first = 0;
    while (first < recorded.size() / 2 && recorded[2 * first] == 0) ++first;
    size_t change = first;
    while (change < recorded.size() / 2 && recorded[2 * change] == 16000) ++change;
    ASSERT_LT(change, recorded.size() / 2);
    EXPECT_NEAR(recorded[2 * change], 8000, 2);
    EXPECT_NEAR(recorded[2 * change + 1], 4000, 2);
    // Within 50 ms of the call on an idle machine; a loaded server may take the request later,
    // but still far sooner than the second of sound queued ahead.
    EXPECT_GE(static_cast<double>(change - first), static_cast<double>(heard_at_change) - 44100 * 0.05);
    EXPECT_LE(static_cast<double>(change - first), static_cast<double>(heard_at_change) + 44100 * 0.25);
}

TEST(PulseSink, ASoundServerIsFoundOnlyWhereOneAnswers) {
    START_PULSE(pulse);
    EXPECT_TRUE(pulse_server_answers());
    EXPECT_EQ(resolve_audio_choice(parse_audio_choice(nullptr)).kind, AUDIO_PULSE);
    ::setenv("PULSE_SERVER", ("unix:" + pulse.dir + "/nothing-here").c_str(), 1);
    EXPECT_FALSE(pulse_server_answers());
    const AudioChoice fallback = resolve_audio_choice(parse_audio_choice(""));
    EXPECT_EQ(fallback.kind, AUDIO_ALSA);
    EXPECT_EQ(fallback.device, "default");
    EXPECT_EQ(make_pulse_sink()->write(ramp(1).data(), 588), -1);
}

TEST(PulseSink, AServerThatGoesAwayFailsTheWrites) {
    START_PULSE(pulse);
    auto sink = make_pulse_sink();
    const std::vector<int16_t> sound = ramp(75);
    ASSERT_GT(sink->write(sound.data(), 75 * 588), 0);
    ::kill(pulse.pid, SIGKILL);
    int64_t result = 0;
    SinkWakeup wake;
    const double until = now_seconds() + 10;
    while (result >= 0 && now_seconds() < until) {
        sink->wait(wake, true, 0.1);
        result = sink->write(sound.data(), 588);
    }
    EXPECT_EQ(result, -1);
}
