#include "platform/sound/sound_card.hpp"

#include <algorithm>
#include <cmath>

namespace {
// A stereo pair's place may wander this far from where the last feed ended and still continue it.
constexpr int64_t CONTINUE_PAIRS = 4;

uint8_t dsp_byte(int32_t mono) {
    mono = std::clamp(mono, -32768, 32767);
    return static_cast<uint8_t>(std::clamp(DSP_SILENCE + ((mono + 128) >> 8), 0, 255));
}

StereoGain times(StereoGain a, StereoGain b) { return {a.left * b.left, a.right * b.right}; }
}  // namespace

int64_t dsp_sample_index(double seconds) {
    return static_cast<int64_t>(std::floor(seconds * DSP_SAMPLES_PER_SECOND));
}

// ---- SampleRing -------------------------------------------------------------------------------

SampleRing::Source& SampleRing::source(size_t index) {
    if (sources_.size() <= index) sources_.resize(index + 1);
    Source& s = sources_[index];
    if (s.stamp.empty()) {
        s.left.assign(SIZE, 0);
        s.right.assign(SIZE, 0);
        s.stamp.assign(SIZE, -1);
    }
    return s;
}

void SampleRing::feed(size_t source_index, const int16_t* stereo, int64_t pairs, double heard_at) {
    if (pairs <= 0) return;
    Source& s = source(source_index);
    const auto first_pair = static_cast<int64_t>(std::llround(heard_at * CARD_OUTPUT_RATE));
    const int64_t expected = s.next * 2 + (s.has_pending ? 1 : 0);
    if (s.next < 0 || std::llabs(first_pair - expected) > CONTINUE_PAIRS) {
        s.next = first_pair >= 0 ? first_pair / 2 : (first_pair - 1) / 2;
        s.has_pending = false;
    }
    for (int64_t k = 0; k < pairs; ++k) {
        if (!s.has_pending) {
            s.pending_left = stereo[2 * k];
            s.pending_right = stereo[2 * k + 1];
            s.has_pending = true;
            continue;
        }
        const size_t slot = static_cast<size_t>(s.next & (SIZE - 1));
        s.left[slot] = s.pending_left + stereo[2 * k];
        s.right[slot] = s.pending_right + stereo[2 * k + 1];
        s.stamp[slot] = s.next;
        ++s.next;
        s.has_pending = false;
    }
}

void SampleRing::cut(size_t source_index, double heard_at) {
    if (source_index >= sources_.size() || sources_[source_index].stamp.empty()) return;
    Source& s = sources_[source_index];
    const int64_t from = std::max(dsp_sample_index(heard_at), s.next - SIZE);
    for (int64_t n = from; n < s.next; ++n) {
        const size_t slot = static_cast<size_t>(n & (SIZE - 1));
        if (s.stamp[slot] == n) s.stamp[slot] = -1;
    }
    s.next = -1;
    s.has_pending = false;
}

uint8_t SampleRing::sample(int64_t index, const std::vector<StereoGain>& gains) const {
    int32_t mono = 0;
    const size_t slot = static_cast<size_t>(index & (SIZE - 1));
    for (size_t k = 0; k < sources_.size(); ++k) {
        const Source& s = sources_[k];
        if (s.stamp.empty() || s.stamp[slot] != index) continue;
        const StereoGain gain = k < gains.size() ? gains[k] : StereoGain{};
        if (gain.left == 1 && gain.right == 1)
            mono += (s.left[slot] + s.right[slot]) / 4;
        else
            mono += static_cast<int32_t>(std::lround((s.left[slot] * gain.left + s.right[slot] * gain.right) / 4));
    }
    return dsp_byte(mono);
}

// ---- SoundCard --------------------------------------------------------------------------------

SoundCard::SoundCard(std::unique_ptr<MasterVolume> master) : master_(std::move(master)) {
    sb16_mixer_reset(mixer_);
}

StereoGain SoundCard::output_gain() const {
    std::lock_guard<std::mutex> hold(lock_);
    const StereoGain cd = sb16_gain(sb16_cd_level(mixer_));
    if (master_elsewhere_) return cd;
    return times(cd, sb16_gain(sb16_master_level(mixer_)));
}

void SoundCard::feed(size_t source, const int16_t* stereo, int64_t pairs, double heard_at) {
    std::lock_guard<std::mutex> hold(lock_);
    ring_.feed(source, stereo, pairs, heard_at);
}

void SoundCard::set_source_volume(size_t source, uint8_t left, uint8_t right) {
    std::lock_guard<std::mutex> hold(lock_);
    if (source_volume_.size() <= source) source_volume_.resize(source + 1);
    source_volume_[source] = StereoGain{left / 255.0, right / 255.0};
}

void SoundCard::cut(size_t source, double heard_at) {
    std::lock_guard<std::mutex> hold(lock_);
    ring_.cut(source, heard_at);
}

void SoundCard::fetch(int64_t cursor, double now, SoundBlock& block, bool carry_on) const {
    const int64_t heard = dsp_sample_index(now);
    const bool astray = cursor < heard - DSP_SYNC_WINDOW || cursor > heard + DSP_SYNC_WINDOW;
    if (cursor < 0 || (astray && !carry_on)) cursor = heard;
    std::lock_guard<std::mutex> hold(lock_);
    // What the DSP hears of each drive: after the drive's volumes and the CD level.
    const StereoGain cd = sb16_gain(sb16_cd_level(mixer_));
    std::vector<StereoGain> gains(std::max(source_volume_.size(), ring_.source_count()));
    for (size_t k = 0; k < gains.size(); ++k) gains[k] = times(k < source_volume_.size() ? source_volume_[k] : StereoGain{}, cd);
    block.start = cursor;
    for (int32_t k = 0; k < SOUND_BLOCK_SAMPLES; ++k)
        block.samples[static_cast<size_t>(k)] = ring_.sample(cursor + k, gains);
    block.mixer = mixer_;
}

void SoundCard::mixer_write(uint8_t index, uint8_t value) {
    StereoLevel before, after;
    {
        std::lock_guard<std::mutex> hold(lock_);
        before = sb16_master_level(mixer_);
        sb16_mixer_write(mixer_, index, value);
        after = sb16_master_level(mixer_);
    }
    if (!master_ || before == after) return;
    // Outside the lock: the sound system may take a while, and the drives' threads must not wait.
    const bool taken = master_->set_master(after);
    std::lock_guard<std::mutex> hold(lock_);
    master_elsewhere_ = taken;
}

Sb16Mixer SoundCard::mixer() const {
    std::lock_guard<std::mutex> hold(lock_);
    return mixer_;
}

void SoundCard::restore_mixer(const Sb16Mixer& mixer) {
    const bool elsewhere = master_ && master_->present();
    std::lock_guard<std::mutex> hold(lock_);
    mixer_ = mixer;
    master_elsewhere_ = elsewhere;
}
