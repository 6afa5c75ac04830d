#include "platform/audio/audio_sink.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

int sink_poll_ms(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000), 3600.0 * 1000));
}

bool wait_for_wake(SinkWakeup& wake, double seconds) {
    pollfd fd{wake.fd(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&fd, 1, sink_poll_ms(seconds));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (fd.revents & POLLIN);
}

namespace {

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

    int64_t drop() override {
        const double now = clock_.now();
        const int64_t unheard = queued(now);
        heard_by_ = now;
        return unheard;
    }

    int64_t rewind(int64_t pairs) override {
        const int64_t taken = std::clamp<int64_t>(pairs, 0, queued(clock_.now()));
        heard_by_ -= static_cast<double>(taken) / SINK_RATE;
        return taken;
    }

    double buffer_seconds() const override { return NULL_SINK_BUFFER_SECONDS; }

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
    if (text.empty()) return AudioChoice{};
    if (text == "pulse") return AudioChoice{AUDIO_PULSE, ""};
    if (text == "alsa") return AudioChoice{AUDIO_ALSA, "default"};
    if (text.rfind("alsa:", 0) == 0) return AudioChoice{AUDIO_ALSA, text.size() > 5 ? text.substr(5) : "default"};
    return AudioChoice{AUDIO_NULL, ""};
}

AudioChoice resolve_audio_choice(const AudioChoice& choice) {
    if (choice.kind != AUDIO_AUTO) return choice;
    if (pulse_server_answers()) return AudioChoice{AUDIO_PULSE, ""};
    return AudioChoice{AUDIO_ALSA, "default"};
}

std::unique_ptr<AudioSink> make_null_sink(Clock& clock) { return std::make_unique<NullSink>(clock); }

std::unique_ptr<AudioSink> open_audio_sink(const AudioChoice& choice, Clock& clock) {
    switch (resolve_audio_choice(choice).kind) {
        case AUDIO_PULSE:
            return make_pulse_sink();
        case AUDIO_ALSA:
            return make_alsa_sink(choice.kind == AUDIO_AUTO || choice.device.empty() ? "default" : choice.device);
        case AUDIO_AUTO:
        case AUDIO_NULL:
            break;
    }
    return make_null_sink(clock);
}

// ---- The test sink ----------------------------------------------------------------------------

TestAudioSink::TestAudioSink(int64_t capacity, bool own_volume) : capacity_(capacity), own_volume_(own_volume) {}

TestAudioSink::~TestAudioSink() = default;

void TestAudioSink::play(int64_t pairs) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const int64_t played = std::min<int64_t>(std::max<int64_t>(pairs, 0), static_cast<int64_t>(queue_.size()) / 2);
        for (int64_t i = 0; i < played * 2; ++i) {
            const double factor = i % 2 == 0 ? volume_left_ : volume_right_;
            const auto sample = static_cast<double>(queue_[static_cast<size_t>(i)]);
            heard_.push_back(static_cast<int16_t>(std::clamp(std::lround(sample * factor), -32768L, 32767L)));
        }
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

int64_t TestAudioSink::rewound() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return rewound_;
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

int64_t TestAudioSink::drop() {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto unheard = static_cast<int64_t>(queue_.size()) / 2;
    queue_.clear();
    ++drops_;
    return unheard;
}

int64_t TestAudioSink::rewind(int64_t pairs) {
    std::lock_guard<std::mutex> hold(mutex_);
    const int64_t taken = std::clamp<int64_t>(pairs, 0, static_cast<int64_t>(queue_.size()) / 2);
    queue_.erase(queue_.end() - taken * 2, queue_.end());
    taken_.erase(taken_.end() - taken * 2, taken_.end());
    rewound_ += taken;
    return taken;
}

bool TestAudioSink::set_volume(double left, double right) {
    if (!own_volume_) return false;
    std::lock_guard<std::mutex> hold(mutex_);
    volume_left_ = left;
    volume_right_ = right;
    return true;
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
