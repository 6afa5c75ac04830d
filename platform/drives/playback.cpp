#include "platform/drives/playback.hpp"

#include <algorithm>
#include <cmath>

#include "platform/drives/request_codes.hpp"

namespace {
constexpr int64_t PAIRS_PER_FRAME = DRIVE_PAIRS_PER_FRAME;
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

void scale_channels(int16_t* stereo, size_t pairs, double left_gain, double right_gain) {
    const int64_t left = std::llround(std::clamp(left_gain, 0.0, 256.0) * UNITY);
    const int64_t right = std::llround(std::clamp(right_gain, 0.0, 256.0) * UNITY);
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

int64_t DrivePlayback::drop_queued() {
    const int64_t unheard = std::clamp<int64_t>(sink_->drop(), 0, cursor_.handed);
    if (output_.tap) output_.tap->cut(index_, clock_.now());
    return unheard;
}

void DrivePlayback::publish_locked(bool& published) {
    if (publisher_) {
        publisher_(index_, state_);
        published = true;
    }
}

void DrivePlayback::stop_sounding(bool paused) {
    Cursor& c = cursor_;
    const int64_t heard = c.handed - drop_queued();
    if (!paused) return;
    // The device knows better than the clock which pair it played last.
    bool published = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        drive_pause_heard(state_, c.serial, heard);
        publish_locked(published);
    }
    if (!published) output_.moved.signal();
}

void DrivePlayback::fall_back_to_null_sink() {
    if (output_.tap) output_.tap->cut(index_, clock_.now());
    sink_ = make_null_sink(clock_);
    // What the device had queued is lost with it: go on from the last pair heard.
    Cursor& c = cursor_;
    c.handed = c.tapped = c.last_heard;
    c.block_pairs = 0;
    levels_known_ = false;
    apply_levels(volume_);
}

void DrivePlayback::apply_levels(const std::array<uint8_t, 4>& volume) {
    volume_ = volume;
    const ChannelGains output = output_.tap ? output_.tap->set_volume(index_, volume[0], volume[1])
                                            : ChannelGains{output_.gain.load(), output_.gain.load()};
    const ChannelGains wanted{volume[0] / 255.0 * output.left, volume[1] / 255.0 * output.right};
    if (levels_known_ && wanted == levels_) return;
    levels_ = wanted;
    levels_known_ = true;
    const ChannelGains scale = sink_->set_volume(wanted.left, wanted.right) ? ChannelGains{} : wanted;
    if (scale == scale_) return;
    scale_ = scale;
    cursor_.block_pairs = 0;  // scaled afresh
    if (cursor_.serial != 0) rewrite_queued();
}

void DrivePlayback::rewrite_queued() {
    Cursor& c = cursor_;
    const int64_t queued = std::clamp<int64_t>(sink_->delay(), 0, c.handed);
    const int64_t wanted = queued - std::min(queued, PLAYBACK_REWRITE_KEEP_PAIRS);
    if (wanted <= 0) return;
    const int64_t back = std::clamp<int64_t>(sink_->rewind(wanted), 0, wanted);
    c.handed -= back;
    if (wanted - back <= PLAYBACK_REWRITE_KEEP_PAIRS) return;
    // A device that cannot take its queue back: it is thrown away, and the sound goes on from
    // the pair where it stopped, at the new level.
    c.handed -= drop_queued();
    c.tapped = c.handed;
}

void DrivePlayback::fill(DiscAudio& audio) {
    Cursor& c = cursor_;
    // When the next pair handed over will be heard: the tap places what passes by it.
    double heard_base = 0;
    int64_t base_pair = 0;
    auto measure = [&] {
        if (!output_.tap) return;
        base_pair = c.begin + c.handed;
        heard_base = clock_.now() + static_cast<double>(std::max<int64_t>(sink_->delay(), 0)) / SINK_RATE;
    };
    measure();
    while (true) {
        const int64_t next = c.begin + c.handed;
        if (next >= c.end) return;
        if (next < c.block_begin || next >= c.block_begin + c.block_pairs) {
            const int64_t frame = next / PAIRS_PER_FRAME;
            const int64_t frames =
                std::min<int64_t>(PLAYBACK_BLOCK_FRAMES, (c.end - frame * PAIRS_PER_FRAME + PAIRS_PER_FRAME - 1) / PAIRS_PER_FRAME);
            c.block_begin = frame * PAIRS_PER_FRAME;
            c.block_pairs = frames * PAIRS_PER_FRAME;
            c.block.resize(static_cast<size_t>(c.block_pairs) * 2);
            audio.render(static_cast<int32_t>(frame) + PREGAP_FRAMES, static_cast<int32_t>(frames), c.block.data());
            const int64_t tap_from = std::max(c.block_begin, c.begin + c.tapped);
            const int64_t tap_to = std::min(c.block_begin + c.block_pairs, c.end);
            if (output_.tap && tap_from < tap_to) {
                output_.tap->pass(index_, c.block.data() + (tap_from - c.block_begin) * 2, tap_to - tap_from,
                                  heard_base + static_cast<double>(tap_from - base_pair) / SINK_RATE);
                c.tapped = tap_to - c.begin;
            }
            scale_channels(c.block.data(), static_cast<size_t>(c.block_pairs), scale_.left, scale_.right);
        }
        const int64_t left = std::min(c.block_begin + c.block_pairs, c.end) - next;
        const int64_t taken = sink_->write(c.block.data() + (next - c.block_begin) * 2, left);
        if (taken < 0) {
            fall_back_to_null_sink();
            measure();
            continue;
        }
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
    while (true) {
        // The wake-up is taken before the quit is looked at: the one that came with the quit
        // cannot be taken unseen, leaving the thread asleep while it is joined.
        if (woken) wake_.take();
        if (quit_.load()) break;
        DriveTransport transport;
        bool audible;
        uint32_t serial;
        int32_t start, offset, end;
        std::array<uint8_t, 4> volume;
        std::shared_ptr<DiscAudio> audio;
        {
            std::lock_guard<std::mutex> hold(lock_);
            transport = state_.transport;
            audible = state_.audible;
            serial = state_.play_serial;
            start = state_.play_start;
            offset = state_.play_offset;
            end = state_.play_end;
            volume = state_.volume;
            audio = audio_;
        }
        const bool sounding = transport == TRANSPORT_PLAYING && audible && audio;
        if (cursor_.serial != 0 && (!sounding || serial != cursor_.serial)) {
            // Paused, stopped, moved or played afresh: what is queued is not to be heard.
            stop_sounding(transport == TRANSPORT_PAUSED && serial == cursor_.serial);
            forget_play();
        }
        if (sounding && cursor_.serial == 0) {
            cursor_.serial = serial;
            cursor_.offset = offset;
            cursor_.begin = int64_t{start} * PAIRS_PER_FRAME + offset;
            cursor_.end = int64_t{end} * PAIRS_PER_FRAME;
        }
        apply_levels(volume);
        if (cursor_.serial == 0) {
            if (holding && clock_.now() - idle_since >= PLAYBACK_RELEASE_SECONDS) {
                sink_->release();
                holding = false;
            }
            woken = sink_->wait(wake_, false, holding ? PLAYBACK_RELEASE_SECONDS : IDLE_WAIT_SECONDS);
            continue;
        }
        holding = true;
        fill(*audio);
        Cursor& c = cursor_;
        const bool all_handed = c.begin + c.handed >= c.end;
        if (all_handed && !c.played_out) {
            sink_->play_out();
            c.played_out = true;
        }
        const int64_t delay = std::clamp<int64_t>(sink_->delay(), 0, c.handed);
        const bool settled = sink_->delay_settled();
        const double measured_at = clock_.now();
        c.last_heard = c.handed - delay;
        // A device that keeps its last few pairs in its figure after it has played them (ALSA's
        // plug-in for the sound server) has played them once that time has passed.
        const bool stuck = all_handed && delay > 0 && delay == c.last_delay &&
                           measured_at - c.last_delay_at >= static_cast<double>(delay) / SINK_RATE;
        if (all_handed && delay != c.last_delay) {
            c.last_delay = delay;
            c.last_delay_at = measured_at;
        }
        if (stuck) c.last_heard = c.handed;
        ++c.looks;
        bool ended = false;
        bool published = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (state_.play_serial == c.serial && state_.transport == TRANSPORT_PLAYING) {
                state_.frames_heard = static_cast<double>(c.offset + c.last_heard) / PAIRS_PER_FRAME;
                state_.frames_handed = static_cast<double>(c.offset + c.handed) / PAIRS_PER_FRAME;
                state_.heard_at = measured_at;
                if (all_handed && (delay == 0 || stuck)) {
                    drive_end_play(state_);
                    ended = true;
                }
            }
            publish_locked(published);
        }
        if (!published) output_.moved.signal();
        if (ended) {
            forget_play();
            woken = true;
            continue;
        }
        // Just after a start a device's figures still move as its sound gets going: a few quick
        // looks put the position on it, then the thread sleeps while the queue lasts.
        const double look_again = !settled || c.looks <= PLAYBACK_SETTLE_LOOKS
                                      ? PLAYBACK_SETTLE_SECONDS * (1 << std::min(c.looks, PLAYBACK_SETTLE_LOOKS))
                                      : sink_->buffer_seconds();
        if (!all_handed)
            woken = sink_->wait(wake_, true, look_again);
        else
            woken = sink_->wait(wake_, false, std::min(look_again, static_cast<double>(delay) / SINK_RATE + 0.001));
    }
}
