#include "platform/drives/read_ahead.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/drives/request_codes.hpp"

namespace {
// A render this far past what is read waits for the reader to get there rather than making it seek.
constexpr int32_t SEEK_SLACK_FRAMES = 75;
// How long hold_device waits for a reader in the middle of a slow read.
constexpr double HOLD_WAIT_SECONDS = 3;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::steady_clock::time_point at(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

void silence(int16_t* frame) { std::memset(frame, 0, SAMPLES_PER_FRAME * sizeof(int16_t)); }
}  // namespace

ReadAheadAudio::ReadAheadAudio(std::unique_ptr<SectorSource> source, std::vector<AudioRange> ranges, int32_t lead_out,
                               ReadAheadSetup setup)
    : source_(std::move(source)),
      ranges_(std::move(ranges)),
      lead_out_(lead_out),
      setup_(setup),
      capacity_(std::max(1, setup.ahead_frames + setup.history_frames)),
      ring_(static_cast<size_t>(capacity_) * SAMPLES_PER_FRAME),
      last_render_(now_seconds() - setup.idle_seconds) {
    reader_ = std::thread([this] { run(); });
}

ReadAheadAudio::~ReadAheadAudio() {
    close();
    reader_.join();
}

void ReadAheadAudio::close() {
    std::unique_lock<std::mutex> hold(lock_);
    closed_ = true;
    changed_.notify_all();
    changed_.wait_until(hold, at(now_seconds() + HOLD_WAIT_SECONDS), [this] { return !source_open_; });
}

void ReadAheadAudio::interrupt() {
    std::lock_guard<std::mutex> hold(lock_);
    ++interrupts_;
    changed_.notify_all();
}

void ReadAheadAudio::hold_device() {
    std::unique_lock<std::mutex> hold(lock_);
    ++holds_;
    changed_.notify_all();
    changed_.wait_until(hold, at(now_seconds() + HOLD_WAIT_SECONDS), [this] { return !source_open_; });
}

void ReadAheadAudio::release_device() {
    std::lock_guard<std::mutex> hold(lock_);
    if (holds_ > 0) --holds_;
    changed_.notify_all();
}

int64_t ReadAheadAudio::failed_reads() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_reads_;
}

int64_t ReadAheadAudio::timeouts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return timeouts_;
}

bool ReadAheadAudio::wants_reading() const {
    return !closed_ && holds_ == 0 && window_end_ < lead_out_ && window_end_ < consumed_ + setup_.ahead_frames &&
           now_seconds() - last_render_ < setup_.idle_seconds;
}

void ReadAheadAudio::retarget(int32_t frame) {
    window_start_ = window_end_ = frame;
    ++target_;
    changed_.notify_all();
}

void ReadAheadAudio::render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) {
    for (int32_t i = 0; i < frame_count; ++i) {
        const int32_t frame = redbook_frame - PREGAP_FRAMES + i;
        int16_t* out = stereo_out + static_cast<size_t>(i) * SAMPLES_PER_FRAME;
        std::unique_lock<std::mutex> hold(lock_);
        if (closed_ || frame < 0 || frame >= lead_out_ || !is_audio_frame(ranges_, frame)) {
            silence(out);
            continue;
        }
        // A play that starts somewhere new may wait for the drive to get there; one that runs on
        // while the drive lags does not wait again.
        if (frame != consumed_) behind_ = false;
        if (frame < window_start_ || frame > window_end_ + SEEK_SLACK_FRAMES) retarget(frame);
        consumed_ = frame + 1;
        last_render_ = now_seconds();
        changed_.notify_all();
        const uint64_t interrupts = interrupts_;
        const auto deadline = at(last_render_ + setup_.wait_seconds);
        while (frame >= window_end_ && !closed_ && !behind_ && interrupts_ == interrupts) {
            if (changed_.wait_until(hold, deadline) == std::cv_status::timeout && frame >= window_end_) {
                ++timeouts_;
                behind_ = true;
            }
        }
        if (frame >= window_start_ && frame < window_end_)
            std::memcpy(out, slot(frame), SAMPLES_PER_FRAME * sizeof(int16_t));
        else
            silence(out);
    }
}

void ReadAheadAudio::run() {
    std::vector<int16_t> sector(SAMPLES_PER_FRAME);
    double next_open = 0;
    std::unique_lock<std::mutex> hold(lock_);
    auto append = [&](int32_t frame, const int16_t* samples) {
        std::memcpy(slot(frame), samples, SAMPLES_PER_FRAME * sizeof(int16_t));
        window_end_ = frame + 1;
        window_start_ = std::max(window_start_, window_end_ - capacity_);
        behind_ = false;
        changed_.notify_all();
    };
    while (true) {
        const double now = now_seconds();
        const bool idle = now - last_render_ >= setup_.idle_seconds;
        if (source_open_ && (closed_ || holds_ > 0 || idle)) {
            hold.unlock();
            source_->close();
            hold.lock();
            source_open_ = false;
            changed_.notify_all();
            continue;
        }
        if (closed_) break;
        if (!wants_reading()) {
            if (source_open_)
                changed_.wait_until(hold, at(last_render_ + setup_.idle_seconds));
            else
                changed_.wait(hold);
            continue;
        }
        const int32_t frame = window_end_;
        if (!is_audio_frame(ranges_, frame)) {
            silence(sector.data());
            append(frame, sector.data());
            continue;
        }
        if (!source_open_) {
            if (now < next_open) {
                changed_.wait_until(hold, at(next_open));
                continue;
            }
            hold.unlock();
            const bool opened = source_->open();
            hold.lock();
            if (!opened) {
                next_open = now_seconds() + setup_.reopen_seconds;
                continue;
            }
            source_open_ = true;
            continue;  // the hold, the close or the window may have moved meanwhile
        }
        const uint64_t target = target_;
        hold.unlock();
        const bool read = source_->read(frame, sector.data());
        hold.lock();
        if (target != target_) continue;  // the play moved elsewhere while the drive read
        if (!read) {
            ++failed_reads_;
            silence(sector.data());
        }
        append(frame, sector.data());
    }
}
