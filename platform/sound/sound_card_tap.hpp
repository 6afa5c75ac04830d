#pragma once
// The drives' output passing through the sound card on its way to the sinks.
#include "platform/drives/playback.hpp"
#include "platform/sound/sound_card.hpp"

class SoundCardTap final : public PlaybackTap {
public:
    explicit SoundCardTap(SoundCard& card) : card_(card) {}
    void pass(size_t drive, const int16_t* stereo, int64_t pairs, double heard_at) override {
        card_.feed(drive, stereo, pairs, heard_at);
    }
    void cut(size_t drive, double heard_at) override { card_.cut(drive, heard_at); }
    ChannelGains set_volume(size_t drive, uint8_t left, uint8_t right) override {
        card_.set_source_volume(drive, left, right);
        const StereoGain gain = card_.output_gain();
        return ChannelGains{gain.left, gain.right};
    }

private:
    SoundCard& card_;
};
