#include "platform/audio/audio_sink.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
constexpr int64_t BUFFER_PAIRS = static_cast<int64_t>(NULL_SINK_BUFFER_SECONDS * SINK_RATE);
constexpr int64_t STEP_PAIRS = static_cast<int64_t>(NULL_SINK_STEP_SECONDS * SINK_RATE);

std::vector<int16_t> pairs(int64_t count, int16_t first = 1) {
    std::vector<int16_t> v;
    for (int64_t i = 0; i < count; ++i) {
        v.push_back(static_cast<int16_t>(first + i));
        v.push_back(static_cast<int16_t>(-first - i));
    }
    return v;
}
}  // namespace

TEST(AudioChoice, ReadsTunedekAudio) {
    const struct {
        const char* text;
        AudioOutputKind kind;
        const char* device;
    } cases[] = {
        {nullptr, AUDIO_AUTO, ""},
        {"", AUDIO_AUTO, ""},
        {"pulse", AUDIO_PULSE, ""},
        {"alsa", AUDIO_ALSA, "default"},
        {"alsa:", AUDIO_ALSA, "default"},
        {"alsa:hw:1,0", AUDIO_ALSA, "hw:1,0"},
        {"null", AUDIO_NULL, ""},
        {"pipewire", AUDIO_NULL, ""},
        {"ALSA", AUDIO_NULL, ""},
    };
    for (const auto& c : cases) {
        const AudioChoice choice = parse_audio_choice(c.text);
        const std::string name = c.text ? c.text : "<unset>";
        EXPECT_EQ(choice.kind, c.kind) << name;
        if (c.kind == AUDIO_ALSA) {
            EXPECT_EQ(choice.device, c.device) << name;
        }
    }
}

TEST(SinkWakeup, IsPendingUntilTaken) {
    SinkWakeup wake;
    EXPECT_FALSE(wake.pending());
    EXPECT_FALSE(wake.take());
    wake.signal();
    wake.signal();
    EXPECT_TRUE(wake.pending());
    EXPECT_TRUE(wake.take());
    EXPECT_FALSE(wake.pending());
}

TEST(NullSink, TakesTheSoundAtTheRateItIsHeard) {
    ManualClock clock;
    clock.seconds = 50;
    auto sink = make_null_sink(clock);
    const std::vector<int16_t> sound = pairs(2 * BUFFER_PAIRS);
    // It holds one buffer's worth; what is queued is heard as the clock runs.
    EXPECT_EQ(sink->write(sound.data(), 2 * BUFFER_PAIRS), BUFFER_PAIRS);
    EXPECT_EQ(sink->write(sound.data(), 10), 0);
    EXPECT_EQ(sink->delay(), BUFFER_PAIRS);
    clock.advance(441.0 / SINK_RATE);
    EXPECT_EQ(sink->delay(), BUFFER_PAIRS - 441);
    EXPECT_EQ(sink->write(sound.data(), 1000), 441);
    clock.advance(10);
    EXPECT_EQ(sink->delay(), 0);
    // Silence after a run dry does not count as room taken.
    EXPECT_EQ(sink->write(sound.data(), 100), 100);
    EXPECT_EQ(sink->delay(), 100);
    sink->drop();
    EXPECT_EQ(sink->delay(), 0);
}

TEST(NullSink, AWakeUpEndsAWait) {
    ManualClock clock;
    auto sink = make_null_sink(clock);
    const std::vector<int16_t> sound = pairs(BUFFER_PAIRS);
    sink->write(sound.data(), BUFFER_PAIRS);
    SinkWakeup wake;
    wake.signal();
    EXPECT_TRUE(sink->wait(wake, true, 3600));   // full, and the clock stands still: only the wake-up ends it
    EXPECT_TRUE(sink->wait(wake, false, 3600));  // likewise while it waits for nothing
    EXPECT_TRUE(wake.take());
    EXPECT_FALSE(sink->wait(wake, true, 0.001));  // a wait that runs out says so
}

TEST(NullSink, AWaitForRoomEndsOnceAStepIsFree) {
    ManualClock clock;
    auto sink = make_null_sink(clock);
    const std::vector<int16_t> sound = pairs(BUFFER_PAIRS);
    sink->write(sound.data(), BUFFER_PAIRS);
    SinkWakeup wake;
    // With a step's room free the clock standing still does not hold the writer, and it is
    // handed a whole step.
    clock.advance(static_cast<double>(STEP_PAIRS) / SINK_RATE);
    EXPECT_FALSE(sink->wait(wake, true, 3600));
    EXPECT_EQ(sink->write(sound.data(), BUFFER_PAIRS), STEP_PAIRS);
}

TEST(TestAudioSink, KeepsWhatItTookAndWhatWasHeard) {
    TestAudioSink sink(100);
    const std::vector<int16_t> sound = pairs(150);
    EXPECT_EQ(sink.write(sound.data(), 150), 100);
    EXPECT_EQ(sink.delay(), 100);
    sink.play(30);
    EXPECT_DOUBLE_EQ(sink.clock().now(), 30.0 / SINK_RATE);
    EXPECT_EQ(sink.delay(), 70);
    EXPECT_EQ(sink.heard(), std::vector<int16_t>(sound.begin(), sound.begin() + 60));
    sink.drop();
    EXPECT_EQ(sink.queued(), 0);
    EXPECT_EQ(sink.drops(), 1);
    EXPECT_EQ(sink.write(sound.data() + 200, 50), 50);
    sink.play(1000);  // more time than sound: the clock runs on, nothing more is heard
    EXPECT_DOUBLE_EQ(sink.clock().now(), 1030.0 / SINK_RATE);
    std::vector<int16_t> heard(sound.begin(), sound.begin() + 60);
    heard.insert(heard.end(), sound.begin() + 200, sound.begin() + 300);
    EXPECT_EQ(sink.heard(), heard);
    std::vector<int16_t> taken(sound.begin(), sound.begin() + 200);
    taken.insert(taken.end(), sound.begin() + 200, sound.begin() + 300);
    EXPECT_EQ(sink.taken(), taken);
    sink.fail();
    EXPECT_EQ(sink.write(sound.data(), 1), -1);
}

TEST(TestAudioSink, IsIdleOnceItsWriterWaitsWithNothingToDo) {
    TestAudioSink sink(10);
    SinkWakeup wake;
    const std::vector<int16_t> sound = pairs(10);
    EXPECT_FALSE(sink.wait_idle(0));  // nobody waits yet
    std::thread writer([&] {
        sink.write(sound.data(), 10);
        sink.wait(wake, true, 1);  // full: waits for the test
        sink.write(sound.data(), 10);
        sink.wait(wake, false, 1);  // waits for a play or the wake-up
    });
    ASSERT_TRUE(sink.wait_idle());
    EXPECT_EQ(sink.queued(), 10);
    sink.play(4);
    ASSERT_TRUE(sink.wait_idle());
    EXPECT_EQ(sink.queued(), 10);  // the writer topped it up and waits again
    wake.signal();
    writer.join();
    EXPECT_EQ(sink.taken().size(), 14u * 2);
}

TEST(AlsaSink, ADeviceThatDoesNotOpenFailsSilently) {
    auto sink = make_alsa_sink("tunedek_no_such_device");
    const std::vector<int16_t> sound = pairs(100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sink->write(sound.data(), 100), -1);
    EXPECT_EQ(sink->write(sound.data(), 100), -1);  // and stays failed
    EXPECT_EQ(sink->delay(), 0);
    sink->drop();
    sink->release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaSink, PlaysToAnAlsaDevice) {
    // ALSA's own null device takes the sound at once; it stands for a real one here.
    auto sink = make_alsa_sink("null");
    const std::vector<int16_t> sound = pairs(BUFFER_PAIRS);
    testing::internal::CaptureStderr();
    const int64_t taken = sink->write(sound.data(), BUFFER_PAIRS);
    EXPECT_GT(taken, 0);
    EXPECT_GE(sink->delay(), 0);
    sink->drop();
    EXPECT_GT(sink->write(sound.data(), 100), 0);  // ready again after a drop
    sink->release();
    EXPECT_GT(sink->write(sound.data(), 100), 0);  // and after a release, opened afresh
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
