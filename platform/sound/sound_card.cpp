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

void scale(int16_t* stereo, int64_t pairs, StereoGain gain) {
    if (gain.left == 1 && gain.right == 1) return;
    for (int64_t k = 0; k < pairs; ++k) {
        const double left = std::lround(stereo[2 * k] * gain.left);
        const double right = std::lround(stereo[2 * k + 1] * gain.right);
        stereo[2 * k] = static_cast<int16_t>(std::clamp(left, -32768.0, 32767.0));
        stereo[2 * k + 1] = static_cast<int16_t>(std::clamp(right, -32768.0, 32767.0));
    }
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
    if (s.mono.empty()) {
        s.mono.assign(SIZE, 0);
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
        const int32_t both = stereo[2 * k] + stereo[2 * k + 1];
        if (!s.has_pending) {
            s.pending = both;
            s.has_pending = true;
            continue;
        }
        const size_t slot = static_cast<size_t>(s.next & (SIZE - 1));
        s.mono[slot] = (s.pending + both) / 4;
        s.stamp[slot] = s.next;
        ++s.next;
        s.has_pending = false;
    }
}

void SampleRing::cut(size_t source_index, double heard_at) {
    if (source_index >= sources_.size() || sources_[source_index].mono.empty()) return;
    Source& s = sources_[source_index];
    const int64_t from = std::max(dsp_sample_index(heard_at), s.next - SIZE);
    for (int64_t n = from; n < s.next; ++n) {
        const size_t slot = static_cast<size_t>(n & (SIZE - 1));
        if (s.stamp[slot] == n) s.stamp[slot] = -1;
    }
    s.next = -1;
    s.has_pending = false;
}

uint8_t SampleRing::sample(int64_t index) const {
    int32_t mono = 0;
    const size_t slot = static_cast<size_t>(index & (SIZE - 1));
    for (const Source& s : sources_)
        if (!s.stamp.empty() && s.stamp[slot] == index) mono += s.mono[slot];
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

void SoundCard::play_through(size_t source, int16_t* stereo, int64_t pairs, double heard_at) {
    StereoGain cd, master;
    {
        std::lock_guard<std::mutex> hold(lock_);
        cd = sb16_gain(sb16_cd_level(mixer_));
        if (!master_elsewhere_) master = sb16_gain(sb16_master_level(mixer_));
    }
    scale(stereo, pairs, cd);
    {
        std::lock_guard<std::mutex> hold(lock_);
        ring_.feed(source, stereo, pairs, heard_at);
    }
    scale(stereo, pairs, master);
}

void SoundCard::feed(size_t source, const int16_t* stereo, int64_t pairs, double heard_at) {
    std::vector<int16_t> heard(stereo, stereo + 2 * std::max<int64_t>(pairs, 0));
    std::lock_guard<std::mutex> hold(lock_);
    scale(heard.data(), pairs, sb16_gain(sb16_cd_level(mixer_)));
    ring_.feed(source, heard.data(), pairs, heard_at);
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
    block.start = cursor;
    for (int32_t k = 0; k < SOUND_BLOCK_SAMPLES; ++k) block.samples[static_cast<size_t>(k)] = ring_.sample(cursor + k);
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
