#pragma once
// A sound server of the test's own: PulseAudio with no configuration but a null sink (or a pipe
// sink) at 44.1 kHz and a socket in a temporary folder, so that what a player sends it can be
// recorded from the sink's monitor (or its FIFO) and compared with the source. Ended with its
// owner.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PrivatePulse {
    std::string dir;
    std::string server;  // "unix:<socket>", for PULSE_SERVER
    pid_t pid = -1;
    // Set before start: the sink is a pipe sink paced by the system clock, which hands its
    // FIFO (`dir`/sink.fifo) exactly what a sound card would be given, when it would play it.
    // The null sink's monitor loses what was rendered ahead at every start and flush.
    bool pipe_sink = false;
    std::string fifo() const { return dir + "/sink.fifo"; }

    PrivatePulse() = default;
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;
    ~PrivatePulse();

    // Starts the server and waits until it answers; false with the reason when it cannot (no
    // pulseaudio installed, or it would not start here).
    bool start(std::string& why);
    // Points this process's libpulse (PULSE_SERVER) at the server until the owner goes.
    void use_here();
    // The environment entries a player needs to reach it.
    std::vector<std::string> environment() const;

    struct Recording {
        pid_t pid = -1;
        std::string path;
    };
    // Records the null sink's monitor as raw 16-bit stereo at 44.1 kHz into a file.
    Recording record(const std::string& name = "monitor.raw") const;
    // Ends the recording and returns what it holds (interleaved left, right).
    static std::vector<int16_t> finish(Recording& recording);

private:
    bool had_server_ = false;
    std::string old_server_;
    bool used_here_ = false;
};

// What a pipe sink played, read from its FIFO as it came, each read with its time: the sound
// heard at a moment is the pair the reads had reached then. Reads from construction on.
class TimedRecording {
public:
    explicit TimedRecording(const std::string& fifo);
    ~TimedRecording();
    TimedRecording(const TimedRecording&) = delete;
    TimedRecording& operator=(const TimedRecording&) = delete;
    bool open() const { return fd_ >= 0; }
    // Stops reading; what was read stays.
    void stop();
    struct Read {
        double at;      // monotonic seconds (steady clock) after the read returned
        int64_t pairs;  // pairs read in all by then
    };
    std::vector<int16_t> samples() const;  // interleaved left, right
    // The recorded pair being heard at `at` (steady-clock seconds): -1 before the first read.
    double pair_heard_at(double at) const;

private:
    int fd_ = -1;
    std::atomic<bool> quit_{false};
    mutable std::mutex mutex_;
    std::vector<Read> reads_;
    std::vector<int16_t> samples_;
    std::thread thread_;
};

// Where each recorded pair of a ramp lies (see ramp_left, ramp_right): its pair number from the
// ramp's start, or -1 for a pair that is no ramp pair (silence, a scaled one).
std::vector<int64_t> ramp_places(const std::vector<int16_t>& recorded, int base);
// The runs of consecutive places, -1s left out: (first, last) of each.
std::vector<std::pair<int64_t, int64_t>> place_runs(const std::vector<int64_t>& places);
