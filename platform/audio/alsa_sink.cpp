// The ALSA output: half a second of buffer, the writer woken when half of it is free.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/audio/audio_sink.hpp"

namespace {

// What a rewind leaves queued: the device may already be reading it.
constexpr snd_pcm_sframes_t REWIND_SAFETY_PAIRS = SINK_RATE / 200;

// ALSA prints its complaints on standard error unless told otherwise; the screen is ours.
void silent_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public AudioSink {
public:
    explicit AlsaSink(std::string device) : device_(std::move(device)) {}
    ~AlsaSink() override { close(); }

    int64_t write(const int16_t* stereo, int64_t count) override {
        if (failed_) return -1;
        if (!pcm_ && !open()) {
            failed_ = true;
            return -1;
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            const snd_pcm_sframes_t written =
                snd_pcm_writei(pcm_, stereo, static_cast<snd_pcm_uframes_t>(std::max<int64_t>(count, 0)));
            if (written >= 0) return written;
            if (written == -EAGAIN) return 0;
            // An underrun (the buffer ran dry) or a suspend: prepare and go on. Anything else is a
            // device that has gone.
            if ((written != -EPIPE && written != -ESTRPIPE && written != -EINTR) ||
                snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
                failed_ = true;
                close();
                return -1;
            }
        }
        return 0;
    }

    int64_t delay() override {
        if (!pcm_) return 0;
        snd_pcm_sframes_t delay = 0;
        // A stream that ran dry reports an error here: everything handed over has been heard.
        if (snd_pcm_delay(pcm_, &delay) < 0) return 0;
        return std::max<snd_pcm_sframes_t>(delay, 0);
    }

    int64_t drop() override {
        if (!pcm_) return 0;
        const int64_t unheard = delay();
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        return unheard;
    }

    int64_t rewind(int64_t pairs) override {
        // A plug-in that passes the sound on as it is written (the sound server's) cannot take
        // it back, whatever it says.
        if (!pcm_ || !can_rewind_) return 0;
        const snd_pcm_sframes_t room = snd_pcm_rewindable(pcm_) - REWIND_SAFETY_PAIRS;
        const auto wanted = static_cast<snd_pcm_sframes_t>(std::min<int64_t>(pairs, room));
        if (wanted <= 0) return 0;
        const snd_pcm_sframes_t taken = snd_pcm_rewind(pcm_, static_cast<snd_pcm_uframes_t>(wanted));
        return taken > 0 ? taken : 0;
    }

    void play_out() override {
        // A play shorter than the start threshold would otherwise wait for more.
        if (pcm_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && delay() > 0) snd_pcm_start(pcm_);
    }

    bool wait(SinkWakeup& wake, bool for_room, double seconds) override {
        if (!for_room || !pcm_) return wait_for_wake(wake, seconds);
        pollfd fds[16];
        fds[0] = pollfd{wake.fd(), POLLIN, 0};
        const int count = snd_pcm_poll_descriptors(pcm_, fds + 1, 15);
        if (count <= 0) return wait_for_wake(wake, std::min(seconds, ALSA_STEP_SECONDS));
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
            const int ready = ::poll(fds, static_cast<nfds_t>(count + 1), sink_poll_ms(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            if (fds[0].revents & POLLIN) return true;
            // A plugin's descriptor can wake us before a step is free: only its own verdict counts.
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm_, fds + 1, static_cast<unsigned>(count), &revents);
            if (revents & (POLLOUT | POLLERR | POLLNVAL)) return false;
            for (int i = 1; i <= count; ++i) {
                if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;  // the next write finds out
            }
        }
    }

    double buffer_seconds() const override { return buffer_seconds_; }

    void release() override { close(); }

private:
    bool open() {
        snd_lib_error_set_handler(silent_alsa_errors);
        if (snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned buffer_us = static_cast<unsigned>(ALSA_BUFFER_SECONDS * 1e6);
        unsigned period_us = static_cast<unsigned>(ALSA_STEP_SECONDS * 1e6);
        bool ready = snd_pcm_hw_params_any(pcm_, hw) >= 0 &&
                     snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                     snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
                     snd_pcm_hw_params_set_channels(pcm_, hw, 2) >= 0 &&
                     snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) >= 0 &&
                     snd_pcm_hw_params_set_rate(pcm_, hw, SINK_RATE, 0) >= 0 &&
                     snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr) >= 0 &&
                     snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr) >= 0 &&
                     snd_pcm_hw_params(pcm_, hw) >= 0;
        snd_pcm_uframes_t buffer = 0, period = 0;
        if (ready)
            ready = snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0 &&
                    snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // Sound starts with the first pairs written; the writer is woken once half the buffer
        // (or a period, if the device gave more than two) is free.
        const snd_pcm_uframes_t wake_at = std::max<snd_pcm_uframes_t>(std::min(period, buffer / 2), 1);
        ready = ready && snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
                snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1) >= 0 &&
                snd_pcm_sw_params_set_avail_min(pcm_, sw, wake_at) >= 0 && snd_pcm_sw_params(pcm_, sw) >= 0 &&
                snd_pcm_prepare(pcm_) >= 0;
        if (!ready) {
            close();
            return false;
        }
        buffer_seconds_ = static_cast<double>(buffer) / SINK_RATE;
        can_rewind_ = snd_pcm_type(pcm_) != SND_PCM_TYPE_IOPLUG;
        return true;
    }

    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    bool failed_ = false;
    bool can_rewind_ = false;
    double buffer_seconds_ = ALSA_BUFFER_SECONDS;
};

}  // namespace

std::unique_ptr<AudioSink> make_alsa_sink(const std::string& device) { return std::make_unique<AlsaSink>(device); }
