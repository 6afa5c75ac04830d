// The sound server's output (PulseAudio, or PipeWire through pipewire-pulse), through libpulse's
// asynchronous API on the drive's own audio thread: the sink owns a plain main loop that runs
// only inside its calls, so the thread that writes is the only one that wakes.
#include <poll.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/audio_sink.hpp"

namespace {

constexpr uint32_t PAIR_BYTES = 4;
constexpr double CONNECT_SECONDS = 2;
constexpr double OPERATION_SECONDS = 1;
constexpr double TIMING_REFRESH_SECONDS = 1;

uint32_t bytes_for(double seconds) { return static_cast<uint32_t>(seconds * SINK_RATE) * PAIR_BYTES; }

double steady_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A context on a main loop of its own, connected or failed.
struct PulseConnection {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    PulseConnection() = default;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection() { close(); }

    // Runs the loop until `done` or `seconds` have passed: false on a timeout or a failed loop.
    template <typename Done>
    bool run_until(Done done, double seconds) {
        const double until = steady_now() + seconds;
        while (!done()) {
            const double left = until - steady_now();
            if (left <= 0) return false;
            if (pa_mainloop_prepare(loop, static_cast<int>(std::ceil(left * 1e6))) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                return false;
        }
        return true;
    }

    bool open(const char* name) {
        loop = pa_mainloop_new();
        if (!loop) return false;
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tunedek");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "tunedek");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "media-optical-audio");
        context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), name, properties);
        pa_proplist_free(properties);
        // Never start a server of our own: no answer means the next output is tried.
        if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        bool settled = run_until(
            [this] {
                const pa_context_state_t state = pa_context_get_state(context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            CONNECT_SECONDS);
        return settled && pa_context_get_state(context) == PA_CONTEXT_READY;
    }

    // Waits for an operation to finish (bounded) and lets go of it.
    void finish(pa_operation* operation) {
        if (!operation) return;
        run_until([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                  OPERATION_SECONDS);
        pa_operation_unref(operation);
    }

    // Handles what the server has said, without waiting.
    void dispatch() {
        for (int round = 0; round < 64 && pa_mainloop_iterate(loop, 0, nullptr) > 0; ++round) {
        }
    }

    void close() {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        context = nullptr;
        if (loop) pa_mainloop_free(loop);
        loop = nullptr;
    }
};

class PulseSink final : public AudioSink {
public:
    ~PulseSink() override { close(); }

    int64_t write(const int16_t* stereo, int64_t count) override {
        if (failed_) return -1;
        if (!stream_ && !open()) {
            failed_ = true;
            close();
            return -1;
        }
        connection_.dispatch();
        if (!alive()) return fail();
        if (corked_) {
            pa_operation* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr);
            if (uncork) pa_operation_unref(uncork);
            corked_ = false;
        }
        const size_t room = pa_stream_writable_size(stream_);
        if (room == static_cast<size_t>(-1)) return fail();
        const int64_t taken = std::min<int64_t>(std::max<int64_t>(count, 0), static_cast<int64_t>(room / PAIR_BYTES));
        if (taken <= 0) return 0;
        if (pa_stream_write(stream_, stereo, static_cast<size_t>(taken) * PAIR_BYTES, nullptr, 0, PA_SEEK_RELATIVE) <
            0)
            return fail();
        written_ += taken;
        bytes_written_ += taken * PAIR_BYTES;
        ran_dry_ = false;
        // Sent now, not when the thread next waits.
        connection_.dispatch();
        return taken;
    }

    int64_t delay() override {
        if (!stream_) return 0;
        connection_.dispatch();
        // The server says so when it has played everything: its latency figure may not fall to 0.
        if (ran_dry_) return 0;
        // The figures run on by the clock once the server has said the stream plays; until then,
        // and once a second, they are asked for afresh (libpulse's own updates would come many
        // times a second, each a wake-up of the thread and the server).
        const pa_timing_info* timing = alive() ? pa_stream_get_timing_info(stream_) : nullptr;
        const double now = steady_now();
        if (alive() && written_ > 0 &&
            (!timing || !timing->playing || timing->write_index_corrupt || timing->read_index_corrupt ||
             now - timing_asked_at_ >= TIMING_REFRESH_SECONDS)) {
            connection_.finish(pa_stream_update_timing_info(stream_, nullptr, nullptr));
            timing_asked_at_ = now;
        }
        pa_usec_t latency = 0;
        int negative = 0;
        // Not known yet (just after a flush): nothing is taken to have been heard.
        if (!alive() || pa_stream_get_latency(stream_, &latency, &negative) < 0) return written_;
        if (negative) return 0;
        const auto pairs = static_cast<int64_t>(std::llround(static_cast<double>(latency) * SINK_RATE / 1e6));
        return std::min(pairs, written_);
    }

    bool delay_settled() override {
        if (!stream_ || !alive()) return true;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return false;
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        return timing && timing->playing;
    }

    int64_t drop() override {
        if (!stream_ || !alive()) return 0;
        // Corked first, so nothing more is heard while the server throws the rest away; then
        // what it did not play is what it had not taken from the stream (a sink that had rendered
        // ahead gives that back, or plays it to the end).
        if (!corked_) {
            connection_.finish(pa_stream_cork(stream_, 1, nullptr, nullptr));
            corked_ = true;
        }
        int64_t unheard = ran_dry_ ? 0 : written_;
        connection_.finish(pa_stream_update_timing_info(stream_, nullptr, nullptr));
        const pa_timing_info* timing = alive() ? pa_stream_get_timing_info(stream_) : nullptr;
        const bool known = timing && !timing->write_index_corrupt && !timing->read_index_corrupt;
        if (!ran_dry_ && known)
            unheard = std::clamp<int64_t>((timing->write_index - timing->read_index) / PAIR_BYTES, 0, written_);
        // The flush puts the server's write index back where it has read to.
        index_known_ = known;
        if (known) bytes_written_ = timing->read_index;
        if (alive()) connection_.finish(pa_stream_flush(stream_, nullptr, nullptr));
        written_ = 0;
        ran_dry_ = false;
        return unheard;
    }

    bool set_volume(double left, double right) override {
        left_ = left;
        right_ = right;
        if (stream_ && alive()) {
            const pa_cvolume volume = stream_volume();
            pa_operation* set =
                pa_context_set_sink_input_volume(connection_.context, pa_stream_get_index(stream_), &volume, nullptr,
                                                 nullptr);
            if (set) pa_operation_unref(set);
            connection_.dispatch();
        }
        return true;
    }

    void play_out() override {
        if (!stream_ || !alive()) return;
        pa_operation* trigger = pa_stream_trigger(stream_, nullptr, nullptr);
        if (trigger) pa_operation_unref(trigger);
        connection_.dispatch();
    }

    bool wait(SinkWakeup& wake, bool for_room, double seconds) override {
        // Waiting for nothing but time, the server has nothing to tell us that cannot wait too.
        if (!for_room || !stream_ || !alive()) return wait_for_wake(wake, seconds);
        pa_mainloop_api* api = pa_mainloop_get_api(connection_.loop);
        if (wake_event_ && wake_fd_ != wake.fd()) {
            api->io_free(wake_event_);
            wake_event_ = nullptr;
        }
        if (!wake_event_) {
            wake_fd_ = wake.fd();
            wake_event_ = api->io_new(api, wake_fd_, PA_IO_EVENT_INPUT, on_wake, this);
            if (!wake_event_) return wait_for_wake(wake, std::min(seconds, PULSE_STEP_SECONDS));
        }
        woken_ = false;
        api->io_enable(wake_event_, PA_IO_EVENT_INPUT);
        const size_t step = step_bytes_;
        const bool done = connection_.run_until(
            [&] {
                return woken_ || !alive() || (for_room && pa_stream_writable_size(stream_) >= step);
            },
            seconds);
        // The wake-up is the writer's to take; until the next wait it must not keep the loop busy.
        api->io_enable(wake_event_, PA_IO_EVENT_NULL);
        return done && woken_;
    }

    double buffer_seconds() const override { return buffer_seconds_; }

    void release() override { close(); }

private:
    static void on_wake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* sink) {
        static_cast<PulseSink*>(sink)->woken_ = true;
    }

    // Only a run dry after the last pair written counts: the notice of one that came before a
    // flush may arrive after the next writes.
    static void on_underflow(pa_stream* stream, void* sink) {
        auto* me = static_cast<PulseSink*>(sink);
        const int64_t at = pa_stream_get_underflow_index(stream);
        if (at >= me->bytes_written_ || !me->index_known_) me->ran_dry_ = true;
    }

    pa_cvolume stream_volume() const {
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = 2;
        volume.values[0] = pa_sw_volume_from_linear(std::max(left_, 0.0));
        volume.values[1] = pa_sw_volume_from_linear(std::max(right_, 0.0));
        return volume;
    }

    bool alive() const {
        return connection_.context && pa_context_get_state(connection_.context) == PA_CONTEXT_READY && stream_ &&
               pa_stream_get_state(stream_) == PA_STREAM_READY;
    }

    int64_t fail() {
        failed_ = true;
        close();
        return -1;
    }

    bool open() {
        if (!connection_.open("Tunedek")) return false;
        const pa_sample_spec spec{PA_SAMPLE_S16LE, SINK_RATE, 2};
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
        stream_ = pa_stream_new_with_proplist(connection_.context, "CD audio", &spec, &map, properties);
        pa_proplist_free(properties);
        if (!stream_) return false;
        pa_stream_set_underflow_callback(stream_, on_underflow, this);
        // A deep queue on the server, asked to be topped up half of it at a time; playing starts
        // with the first block so that a play is heard at once.
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = bytes_for(PULSE_BUFFER_SECONDS);
        attributes.minreq = bytes_for(PULSE_STEP_SECONDS);
        attributes.prebuf = bytes_for(0.01);
        attributes.fragsize = static_cast<uint32_t>(-1);
        const pa_cvolume volume = stream_volume();
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, &volume, nullptr) < 0) return false;
        const bool ready = connection_.run_until(
            [this] {
                const pa_stream_state_t state = pa_stream_get_state(stream_);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            CONNECT_SECONDS);
        corked_ = true;
        written_ = bytes_written_ = 0;
        index_known_ = true;
        if (!ready || !alive()) return false;
        // The server may have made the queue shorter than asked: the writer is woken for what it
        // asks for at a time, and sleeps no longer than the queue lasts.
        const pa_buffer_attr* given = pa_stream_get_buffer_attr(stream_);
        step_bytes_ = bytes_for(PULSE_STEP_SECONDS);
        buffer_seconds_ = PULSE_BUFFER_SECONDS;
        if (given && given->tlength > 0 && given->minreq > 0) {
            step_bytes_ = std::min<size_t>(given->minreq, given->tlength / 2);
            buffer_seconds_ = static_cast<double>(given->tlength) / (SINK_RATE * PAIR_BYTES);
        }
        return true;
    }

    void close() {
        if (wake_event_ && connection_.loop) pa_mainloop_get_api(connection_.loop)->io_free(wake_event_);
        wake_event_ = nullptr;
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        stream_ = nullptr;
        connection_.close();
    }

    PulseConnection connection_;
    pa_stream* stream_ = nullptr;
    pa_io_event* wake_event_ = nullptr;
    int wake_fd_ = -1;
    bool woken_ = false;
    bool corked_ = false;
    bool failed_ = false;
    bool ran_dry_ = false;  // everything written has been played
    int64_t written_ = 0;   // pairs written since the last flush
    int64_t bytes_written_ = 0;  // the server's write index: bytes into the stream
    bool index_known_ = true;
    size_t step_bytes_ = bytes_for(PULSE_STEP_SECONDS);
    double timing_asked_at_ = 0;
    double buffer_seconds_ = PULSE_BUFFER_SECONDS;
    double left_ = 1, right_ = 1;
};

}  // namespace

std::unique_ptr<AudioSink> make_pulse_sink() { return std::make_unique<PulseSink>(); }

bool pulse_server_answers() {
    PulseConnection probe;
    return probe.open("Tunedek probe");
}
