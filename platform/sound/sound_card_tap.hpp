#pragma once
// The drives' output passing through the sound card on its way to the sinks.
#include "platform/drives/playback.hpp"
#include "platform/sound/sound_card.hpp"

class SoundCardTap final : public PlaybackTap {
public:
    explicit SoundCardTap(SoundCard& card) : card_(card) {}
    void pass(size_t drive, int16_t* stereo, int64_t pairs, double heard_at) override {
        card_.play_through(drive, stereo, pairs, heard_at);
    }
    void cut(size_t drive, double heard_at) override { card_.cut(drive, heard_at); }

private:
    SoundCard& card_;
};
