#include "platform/drives/playback.hpp"

#include <algorithm>
#include <cmath>

#include "platform/drives/request_codes.hpp"

namespace {
constexpr int32_t PAIRS_PER_FRAME = SINK_RATE / FRAMES_PER_SECOND;  // 588
// How long a thread with nothing to play sleeps between looks, when nothing wakes it.
constexpr double IDLE_WAIT_SECONDS = 3600;

// Factors in 1/65536ths: the scaling runs on every sample played.
constexpr int SCALE_BITS = 16;

constexpr int32_t UNITY = 1 << SCALE_BITS;

template <typename Wide>
int16_t scaled(int16_t sample, Wide factor) {
    const Wide value = (sample * factor + (Wide{1} << (SCALE_BITS - 1))) >> SCALE_BITS;
    return static_cast<int16_t>(std::clamp<Wide>(value, -32768, 32767));
}

template <typename Wide>
void scale_pairs(int16_t* stereo, size_t pairs, Wide left, Wide right) {
    for (size_t i = 0; i < pairs; ++i) {
        stereo[2 * i] = scaled(stereo[2 * i], left);
        stereo[2 * i + 1] = scaled(stereo[2 * i + 1], right);
    }
}
}  // namespace

void scale_channels(int16_t* stereo, size_t pairs, const std::array<uint8_t, 4>& volume, double gain) {
    gain = std::clamp(gain, 0.0, 256.0);
    const int64_t left = std::llround(volume[0] / 255.0 * gain * UNITY);
    const int64_t right = std::llround(volume[1] / 255.0 * gain * UNITY);
    if (left == UNITY && right == UNITY) return;
    // Up to unity a sample times its factor fits in 32 bits, which the compiler can run in vectors.
    if (left <= UNITY && right <= UNITY)
        scale_pairs<int32_t>(stereo, pairs, static_cast<int32_t>(left), static_cast<int32_t>(right));
    else
        scale_pairs<int64_t>(stereo, pairs, left, right);
}

DrivePlayback::DrivePlayback(size_t index, DriveState& state, std::mutex& lock, Clock& clock,
                             std::shared_ptr<AudioSink> sink, PlaybackOutput& output)
    : index_(index), state_(state), lock_(lock), clock_(clock), sink_(std::move(sink)), output_(output) {
    thread_ = std::thread([this] { run(); });
}

DrivePlayback::~DrivePlayback() {
    quit_.store(true);
    wake_.signal();
    thread_.join();
}

void DrivePlayback::set_disc_audio(std::shared_ptr<DiscAudio> audio) {
    audio_ = std::move(audio);
    state_.audible = audio_ != nullptr;
}

void DrivePlayback::drop_queued() {
    sink_->drop();
    if (output_.tap) output_.tap->cut(index_, clock_.now());
}

void DrivePlayback::fall_back_to_null_sink() {
    if (output_.tap) output_.tap->cut(index_, clock_.now());
    sink_ = make_null_sink(clock_);
    // What the device had queued is lost with it: go on from the last frame heard.
    Cursor& c = cursor_;
    const auto heard_frames = static_cast<int32_t>(c.last_heard / PAIRS_PER_FRAME);
    c.next_frame = std::min(c.start + heard_frames, c.end);
    c.handed = int64_t{c.next_frame - c.start} * PAIRS_PER_FRAME;
    c.block_pairs = c.block_at = 0;
}

void DrivePlayback::fill(DiscAudio& audio, const std::array<uint8_t, 4>& volume, double gain) {
    Cursor& c = cursor_;
    while (true) {
        if (c.block_at >= c.block_pairs) {
            if (c.next_frame >= c.end) return;
            const int32_t frames = std::min(PLAYBACK_BLOCK_FRAMES, c.end - c.next_frame);
            c.block_pairs = int64_t{frames} * PAIRS_PER_FRAME;
            c.block.resize(static_cast<size_t>(c.block_pairs) * 2);
            audio.render(c.next_frame + PREGAP_FRAMES, frames, c.block.data());
            scale_channels(c.block.data(), static_cast<size_t>(c.block_pairs), volume, gain);
            // The block follows straight on from what the sink has queued.
            if (output_.tap)
                output_.tap->pass(index_, c.block.data(), c.block_pairs,
                                  clock_.now() + static_cast<double>(sink_->delay()) / SINK_RATE);
            c.next_frame += frames;
            c.block_at = 0;
        }
        const int64_t left = c.block_pairs - c.block_at;
        const int64_t taken = sink_->write(c.block.data() + c.block_at * 2, left);
        if (taken < 0) {
            fall_back_to_null_sink();
            continue;
        }
        c.block_at += taken;
        c.handed += taken;
        if (taken < left) return;
    }
}

void DrivePlayback::run() {
    double idle_since = clock_.now();
    bool holding = false;  // the sink may hold its device open
    auto forget_play = [&] {
        std::vector<int16_t> block = std::move(cursor_.block);
        cursor_ = Cursor{};
        cursor_.block = std::move(block);
        idle_since = clock_.now();
    };
    bool woken = true;  // a wake-up may be waiting to be taken
    while (!quit_.load()) {
        if (woken) wake_.take();
        DriveTransport transport;
        bool audible;
        uint32_t serial;
        int32_t start, end;
        std::array<uint8_t, 4> volume;
        std::shared_ptr<DiscAudio> audio;
        {
            std::lock_guard<std::mutex> hold(lock_);
            transport = state_.transport;
            audible = state_.audible;
            serial = state_.play_serial;
            start = state_.play_start;
            end = state_.play_end;
            volume = state_.volume;
            audio = audio_;
        }
        const bool sounding = transport == TRANSPORT_PLAYING && audible && audio;
        if (cursor_.serial != 0 && (!sounding || serial != cursor_.serial)) {
            // Paused, stopped, moved or played afresh: what is queued is not to be heard.
            drop_queued();
            forget_play();
        }
        if (sounding && cursor_.serial == 0) {
            cursor_.serial = serial;
            cursor_.start = cursor_.next_frame = start;
            cursor_.end = end;
        }
        if (cursor_.serial == 0) {
            if (holding && clock_.now() - idle_since >= PLAYBACK_RELEASE_SECONDS) {
                sink_->release();
                holding = false;
            }
            woken = sink_->wait(wake_, false, holding ? PLAYBACK_RELEASE_SECONDS : IDLE_WAIT_SECONDS);
            continue;
        }
        holding = true;
        fill(*audio, volume, output_.gain.load(std::memory_order_relaxed));
        const int64_t delay = std::clamp<int64_t>(sink_->delay(), 0, cursor_.handed);
        const double measured_at = clock_.now();
        cursor_.last_heard = cursor_.handed - delay;
        const bool all_handed = cursor_.next_frame >= cursor_.end && cursor_.block_at >= cursor_.block_pairs;
        bool ended = false;
        bool published = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (state_.play_serial == cursor_.serial && state_.transport == TRANSPORT_PLAYING) {
                state_.frames_heard = static_cast<double>(cursor_.last_heard) / PAIRS_PER_FRAME;
                state_.frames_handed = static_cast<double>(cursor_.handed) / PAIRS_PER_FRAME;
                state_.heard_at = measured_at;
                if (all_handed && delay == 0) {
                    drive_end_play(state_);
                    ended = true;
                }
            }
            if (publisher_) {
                publisher_(index_, state_);
                published = true;
            }
        }
        if (!published) output_.moved.signal();
        if (ended) {
            forget_play();
            woken = true;
            continue;
        }
        if (!all_handed)
            woken = sink_->wait(wake_, true, SINK_BUFFER_SECONDS);
        else
            woken = sink_->wait(wake_, false, static_cast<double>(delay) / SINK_RATE + 0.001);
    }
}
