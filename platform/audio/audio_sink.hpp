#pragma once
// Where a playing drive's sound goes, as its analog cable would take it: 44.1 kHz, 16-bit
// stereo, interleaved (left, right, ...). The real sinks are a stream to the sound server and
// an ALSA device; the null sink takes the sound at the rate it would be heard and makes none;
// the test sink plays only when a test says so and keeps everything it was given.
//
// A sink is used by one thread, the drive's audio thread. Only SinkWakeup::signal and the test
// sink's own test-side operations may be called from other threads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/clock.hpp"

constexpr int32_t SINK_RATE = 44100;
// The light players' way: a deep queue, topped up a large step at a time, so that the writer
// and the sound server sleep most of the time. What must be heard at once (a pause, a seek, a
// new volume) takes back what is queued instead of waiting for it to drain. The sound server
// keeps for its device what the queue holds beyond two steps: the step must leave it room, or
// the device runs at its shortest latency and the server wakes thousands of times a second.
constexpr double PULSE_BUFFER_SECONDS = 1.0;
constexpr double PULSE_STEP_SECONDS = 0.25;
constexpr double ALSA_BUFFER_SECONDS = 0.5;
constexpr double ALSA_STEP_SECONDS = 0.25;
// The null sink's: nothing is heard from it, but it is paced like the others so that what it
// costs and how the drive behaves are those of a real output.
constexpr double NULL_SINK_BUFFER_SECONDS = 0.5;
constexpr double NULL_SINK_STEP_SECONDS = 0.25;

// Wakes a thread waiting in AudioSink::wait, from any thread: an eventfd.
class SinkWakeup {
public:
    SinkWakeup();
    ~SinkWakeup();
    SinkWakeup(const SinkWakeup&) = delete;
    SinkWakeup& operator=(const SinkWakeup&) = delete;
    void signal();
    // Takes the signal: true when there was one.
    bool take();
    bool pending() const;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// For the sinks' waits: `seconds` as a poll() timeout in milliseconds, rounded up; and a wait
// of up to `seconds` for `wake` alone (true when it came).
int sink_poll_ms(double seconds);
bool wait_for_wake(SinkWakeup& wake, double seconds);

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Hands over up to `count` stereo pairs without waiting: how many were taken, or -1 when the
    // device has failed and will take nothing more.
    virtual int64_t write(const int16_t* stereo, int64_t count) = 0;
    // Pairs handed over that are still to be heard.
    virtual int64_t delay() = 0;
    // False while delay() is only a guess: a stream that has just started may not know yet
    // when its first pair will be heard. The writer looks again soon.
    virtual bool delay_settled() { return true; }
    // Silences at once everything not yet heard: how many pairs it threw away, counted when the
    // sound stopped.
    virtual int64_t drop() = 0;
    // Takes back up to `pairs` of the pairs handed over last and not yet heard, so that they can
    // be written again: how many it took back. 0 when the device cannot.
    virtual int64_t rewind(int64_t) { return 0; }
    // Plays everything written from now on, and what is queued, at these amplitude factors
    // (1 = as written), heard at once: true when the sink does it itself, and the writer then
    // writes the sound as recorded. False: the writer scales it.
    virtual bool set_volume(double, double) { return false; }
    // All of the sound has been written: start it even if the device would wait for more.
    virtual void play_out() {}
    // Returns when `wake` is signalled, `seconds` have passed or, with `for_room`, the sink takes
    // a step more. May return early. True when it saw `wake` signalled (false when it did not
    // look, so a signal may still wait to be taken).
    virtual bool wait(SinkWakeup& wake, bool for_room, double seconds) = 0;
    // How long the sink's queue lasts: the longest a writer need sleep while it is full.
    virtual double buffer_seconds() const = 0;
    // Lets go of the device while nothing plays; the next write takes it again.
    virtual void release() {}
};

// TUNEDEK_AUDIO: unset or empty for the sound server when one answers, else ALSA's "default";
// "pulse" for the sound server (PulseAudio, or PipeWire's pipewire-pulse); "alsa" for ALSA's
// "default", "alsa:NAME" for the device NAME; "null" for silence in real time. Anything else is
// taken as "null": a name we do not know must not make a noise.
enum AudioOutputKind : uint8_t { AUDIO_AUTO, AUDIO_PULSE, AUDIO_ALSA, AUDIO_NULL };
struct AudioChoice {
    AudioOutputKind kind = AUDIO_AUTO;
    std::string device;  // the ALSA device
};
AudioChoice parse_audio_choice(const char* tunedek_audio);
// AUDIO_AUTO made definite: the sound server when one answers now, else ALSA "default".
AudioChoice resolve_audio_choice(const AudioChoice& choice);
// True when a sound server takes a connection (within a second or so).
bool pulse_server_answers();

// The ALSA PCM `device`, opened on the first write: 44.1 kHz S16_LE stereo, about
// ALSA_BUFFER_SECONDS of buffer, the writer woken when ALSA_STEP_SECONDS of it are free.
// Nothing ALSA says reaches the terminal. Writes give -1 when the device does not open or fails.
std::unique_ptr<AudioSink> make_alsa_sink(const std::string& device);
// A stream to the sound server (the default sink), connected on the first write, with a queue
// of PULSE_BUFFER_SECONDS on the server topped up PULSE_STEP_SECONDS at a time; the volume is
// the stream's own. Writes give -1 when no server answers or the stream fails.
std::unique_ptr<AudioSink> make_pulse_sink();
// Takes the sound at the rate it would be heard, by `clock` (the monotonic clock of the drives):
// NULL_SINK_BUFFER_SECONDS of it queued at most, and a writer waiting for room is woken when
// NULL_SINK_STEP_SECONDS of it are free.
std::unique_ptr<AudioSink> make_null_sink(Clock& clock);
// The sink of a resolved choice.
std::unique_ptr<AudioSink> open_audio_sink(const AudioChoice& choice, Clock& clock);

// A hand-moved clock that the drive's audio thread may read while a test moves it.
class SinkTestClock final : public Clock {
public:
    std::atomic<double> seconds{0};
    void advance(double by) { seconds.store(seconds.load() + by); }
    double now() override { return seconds.load(); }
    double seconds_since_midnight() override { return 12 * 3600 + seconds.load(); }
    std::string time_of_day() override { return "12:00:00"; }
    std::string date() override { return "12-22-2026"; }
    void sleep(double by) override { advance(by); }
};

// A sink for tests. It holds up to `capacity` pairs and plays them only when the test calls
// play, moving its clock by the time played; it keeps every pair it took (`taken`) and every
// pair it played (`heard`); what drop throws away is taken and never heard, and what rewind
// takes back is forgotten. With `own_volume` it applies set_volume's factors as it plays, as a
// sound server does.
class TestAudioSink final : public AudioSink {
public:
    explicit TestAudioSink(int64_t capacity = 6 * 588, bool own_volume = false);
    ~TestAudioSink() override;

    // ---- the test's side
    SinkTestClock& clock() { return clock_; }
    // The device plays for `pairs` sample times: what is queued of them is heard, and the clock
    // moves on by that time whether or not there was enough queued.
    void play(int64_t pairs);
    // Waits (for at most `timeout_seconds` of real time) until the writer waits in wait() with
    // nothing to do: it has done all it will do until the test plays, or a wake-up comes.
    bool wait_idle(double timeout_seconds = 10);
    std::vector<int16_t> taken() const;
    std::vector<int16_t> heard() const;
    int64_t queued() const;
    int drops() const;
    int64_t rewound() const;  // pairs taken back in all
    // From now on every write fails, as a device that went away.
    void fail();

    // ---- the writer's side
    int64_t write(const int16_t* stereo, int64_t count) override;
    int64_t delay() override;
    int64_t drop() override;
    int64_t rewind(int64_t pairs) override;
    bool set_volume(double left, double right) override;
    bool wait(SinkWakeup& wake, bool for_room, double seconds) override;
    double buffer_seconds() const override { return static_cast<double>(capacity_) / SINK_RATE; }

private:
    bool idle_now() const;  // with mutex_ held
    SinkTestClock clock_;
    const int64_t capacity_;
    const bool own_volume_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    SinkWakeup played_;  // wakes the writer when the test has played
    std::deque<int16_t> queue_;
    std::vector<int16_t> taken_, heard_;
    int drops_ = 0;
    int64_t rewound_ = 0;
    double volume_left_ = 1, volume_right_ = 1;
    bool failed_ = false;
    // The writer inside wait(): what it waits for, and the plays counted when it began.
    bool waiting_ = false;
    bool waiting_for_room_ = false;
    const SinkWakeup* waiting_wake_ = nullptr;
    uint64_t plays_ = 0, plays_at_wait_ = 0;
};
