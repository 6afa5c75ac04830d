#include "platform/audio/audio_sink.hpp"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

int poll_ms(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000), 3600.0 * 1000));
}

bool wait_for_wake(SinkWakeup& wake, double seconds) {
    pollfd fd{wake.fd(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&fd, 1, poll_ms(seconds));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (fd.revents & POLLIN);
}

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

    void drop() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    bool wait(SinkWakeup& wake, bool for_room, double seconds) override {
        if (!for_room || !pcm_) return wait_for_wake(wake, seconds);
        pollfd fds[16];
        fds[0] = pollfd{wake.fd(), POLLIN, 0};
        const int count = snd_pcm_poll_descriptors(pcm_, fds + 1, 15);
        if (count <= 0) return wait_for_wake(wake, std::min(seconds, SINK_PERIOD_SECONDS));
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
            const int ready = ::poll(fds, static_cast<nfds_t>(count + 1), poll_ms(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            if (fds[0].revents & POLLIN) return true;
            // A plugin's descriptor can wake us before a period is free: only its own verdict counts.
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm_, fds + 1, static_cast<unsigned>(count), &revents);
            if (revents & (POLLOUT | POLLERR | POLLNVAL)) return false;
            for (int i = 1; i <= count; ++i) {
                if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;  // the next write finds out
            }
        }
    }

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
        unsigned buffer_us = static_cast<unsigned>(SINK_BUFFER_SECONDS * 1e6);
        unsigned period_us = static_cast<unsigned>(SINK_PERIOD_SECONDS * 1e6);
        bool ready = snd_pcm_hw_params_any(pcm_, hw) >= 0 &&
                     snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                     snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
                     snd_pcm_hw_params_set_channels(pcm_, hw, 2) >= 0 &&
                     snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) >= 0 &&
                     snd_pcm_hw_params_set_rate(pcm_, hw, SINK_RATE, 0) >= 0 &&
                     snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr) >= 0 &&
                     snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr) >= 0 &&
                     snd_pcm_hw_params(pcm_, hw) >= 0;
        snd_pcm_uframes_t period = 0;
        if (ready) ready = snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // Sound starts with the first pairs written; the writer is woken a period at a time.
        ready = ready && snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
                snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1) >= 0 &&
                snd_pcm_sw_params_set_avail_min(pcm_, sw, std::max<snd_pcm_uframes_t>(period, 1)) >= 0 &&
                snd_pcm_sw_params(pcm_, sw) >= 0 && snd_pcm_prepare(pcm_) >= 0;
        if (!ready) close();
        return ready;
    }

    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    bool failed_ = false;
};

class NullSink final : public AudioSink {
public:
    explicit NullSink(Clock& clock) : clock_(clock) {}

    int64_t write(const int16_t*, int64_t count) override {
        const double now = clock_.now();
        if (heard_by_ < now) heard_by_ = now;
        const int64_t taken = std::clamp<int64_t>(count, 0, CAPACITY - queued(now));
        heard_by_ += static_cast<double>(taken) / SINK_RATE;
        return taken;
    }

    int64_t delay() override { return queued(clock_.now()); }

    void drop() override { heard_by_ = clock_.now(); }

    bool wait(SinkWakeup& wake, bool for_room, double seconds) override {
        if (for_room) {
            // Until a step's room has been heard free.
            const double full_for = heard_by_ - clock_.now() - static_cast<double>(CAPACITY - STEP) / SINK_RATE;
            if (full_for <= 0) return false;
            seconds = std::min(seconds, full_for);
        }
        return wait_for_wake(wake, seconds);
    }

private:
    static constexpr int64_t CAPACITY = static_cast<int64_t>(NULL_SINK_BUFFER_SECONDS * SINK_RATE);
    static constexpr int64_t STEP = static_cast<int64_t>(NULL_SINK_STEP_SECONDS * SINK_RATE);

    int64_t queued(double now) const {
        return heard_by_ > now ? static_cast<int64_t>(std::llround((heard_by_ - now) * SINK_RATE)) : 0;
    }

    Clock& clock_;
    double heard_by_ = 0;  // when all that was handed over will have been heard
};

}  // namespace

// ---- Wake-up ----------------------------------------------------------------------------------

SinkWakeup::SinkWakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SinkWakeup::~SinkWakeup() {
    if (fd_ >= 0) ::close(fd_);
}

void SinkWakeup::signal() {
    const uint64_t one = 1;
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool SinkWakeup::take() {
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

bool SinkWakeup::pending() const {
    pollfd fd{fd_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

// ---- Choosing -------------------------------------------------------------------------------

AudioChoice parse_audio_choice(const char* tunedek_audio) {
    const std::string text = tunedek_audio ? tunedek_audio : "";
    if (text.empty() || text == "alsa") return AudioChoice{};
    if (text.rfind("alsa:", 0) == 0) return AudioChoice{AUDIO_ALSA, text.size() > 5 ? text.substr(5) : "default"};
    return AudioChoice{AUDIO_NULL, ""};
}

std::unique_ptr<AudioSink> make_alsa_sink(const std::string& device) { return std::make_unique<AlsaSink>(device); }

std::unique_ptr<AudioSink> make_null_sink(Clock& clock) { return std::make_unique<NullSink>(clock); }

std::unique_ptr<AudioSink> open_audio_sink(const AudioChoice& choice, Clock& clock) {
    if (choice.kind == AUDIO_ALSA) return make_alsa_sink(choice.device);
    return make_null_sink(clock);
}

// ---- The test sink ----------------------------------------------------------------------------

TestAudioSink::TestAudioSink(int64_t capacity) : capacity_(capacity) {}

TestAudioSink::~TestAudioSink() = default;

void TestAudioSink::play(int64_t pairs) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const int64_t played = std::min<int64_t>(std::max<int64_t>(pairs, 0), static_cast<int64_t>(queue_.size()) / 2);
        heard_.insert(heard_.end(), queue_.begin(), queue_.begin() + played * 2);
        queue_.erase(queue_.begin(), queue_.begin() + played * 2);
        clock_.advance(static_cast<double>(pairs) / SINK_RATE);
        ++plays_;
    }
    played_.signal();
    changed_.notify_all();
}

bool TestAudioSink::idle_now() const {
    if (!waiting_ || plays_ != plays_at_wait_) return false;
    if (waiting_for_room_ && static_cast<int64_t>(queue_.size()) / 2 < capacity_) return false;
    return !(waiting_wake_ && waiting_wake_->pending());
}

bool TestAudioSink::wait_idle(double timeout_seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout_seconds));
    std::unique_lock<std::mutex> hold(mutex_);
    while (!idle_now()) {
        // A wake-up signalled by another thread shows in no notification of ours: look again soon.
        if (changed_.wait_for(hold, std::chrono::milliseconds(1)) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return idle_now();
    }
    return true;
}

std::vector<int16_t> TestAudioSink::taken() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return taken_;
}

std::vector<int16_t> TestAudioSink::heard() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return heard_;
}

int64_t TestAudioSink::queued() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int64_t>(queue_.size()) / 2;
}

int TestAudioSink::drops() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return drops_;
}

void TestAudioSink::fail() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        failed_ = true;
        ++plays_;
    }
    played_.signal();
    changed_.notify_all();
}

int64_t TestAudioSink::write(const int16_t* stereo, int64_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (failed_) return -1;
    const int64_t taken = std::clamp<int64_t>(capacity_ - static_cast<int64_t>(queue_.size()) / 2, 0, count);
    queue_.insert(queue_.end(), stereo, stereo + taken * 2);
    taken_.insert(taken_.end(), stereo, stereo + taken * 2);
    return taken;
}

int64_t TestAudioSink::delay() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int64_t>(queue_.size()) / 2;
}

void TestAudioSink::drop() {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.clear();
    ++drops_;
}

// The test's clock moves only when the test plays, so `seconds` is not waited for: the writer
// goes on when the test plays or a wake-up comes.
bool TestAudioSink::wait(SinkWakeup& wake, bool for_room, double) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        waiting_ = true;
        waiting_for_room_ = for_room;
        waiting_wake_ = &wake;
        plays_at_wait_ = plays_;
    }
    changed_.notify_all();
    bool woken = false;
    while (true) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (plays_ != plays_at_wait_ || (for_room && static_cast<int64_t>(queue_.size()) / 2 < capacity_)) break;
        }
        pollfd fds[2] = {{wake.fd(), POLLIN, 0}, {played_.fd(), POLLIN, 0}};
        // The bound only keeps a lost notification from holding the writer for good.
        const int ready = ::poll(fds, 2, 1000);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            woken = true;
            break;
        }
        played_.take();
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        waiting_ = false;
        waiting_wake_ = nullptr;
    }
    changed_.notify_all();
    return woken;
}
