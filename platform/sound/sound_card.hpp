#pragma once
// The virtual Sound Blaster 16 as hardware: its mixer register file and what its DSP's input
// hears, which is the drives' sound after their volumes and the CD level, kept as a ring of
// recent and coming samples at the DSP's direct-input rate, each with the time it is heard. The
// levels are applied as the samples are read, so that a change is heard at once however far
// ahead the drives have queued their sound. The drives' audio threads pass
// their output through it; the card's owner (the drive server, or a test) answers the player's
// sample blocks and mixer writes from it. Every operation may be called from any thread.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/sb16_mixer.hpp"

// One direct-input sample per DSP_SAMPLES_PER_SECOND: the rate the player's loop unit is made of.
constexpr int32_t DSP_SAMPLES_PER_SECOND = 22050;
constexpr uint8_t DSP_SILENCE = 127;
// Samples handed to the player at once; a pass reads a few hundred.
constexpr int32_t SOUND_BLOCK_SAMPLES = 1024;
// How far a reader's place may run ahead of or behind the sound heard before it is put back on it.
constexpr int32_t DSP_SYNC_WINDOW = DSP_SAMPLES_PER_SECOND / 25;
// The output rate of the drives (stereo pairs per second).
constexpr int32_t CARD_OUTPUT_RATE = 44100;

// What a player's card fetches in one go: consecutive samples from `start` and the mixer.
struct SoundBlock {
    int64_t start = 0;  // the sample index (seconds x DSP_SAMPLES_PER_SECOND) of samples[0]
    std::array<uint8_t, SOUND_BLOCK_SAMPLES> samples{};
    Sb16Mixer mixer;
};

// Recent and coming output of each source (a drive) at the DSP's rate, placed by the time it
// is heard.
class SampleRing {
public:
    static constexpr int64_t SIZE = 1 << 16;  // about 3 seconds: a second queued ahead, and more
    // `pairs` stereo pairs at CARD_OUTPUT_RATE from `source`, the first heard at `heard_at`
    // (monotonic seconds). Output that follows on from the last feed of the source continues it.
    void feed(size_t source, const int16_t* stereo, int64_t pairs, double heard_at);
    // Forgets what `source` was to sound from `heard_at` on: it was thrown away unheard.
    void cut(size_t source, double heard_at);
    // The DSP's byte for sample index `index`: all sources mixed to mono, each at its gains
    // (`gains[source]`, unity beyond the list), DSP_SILENCE where none sounded.
    uint8_t sample(int64_t index, const std::vector<StereoGain>& gains = {}) const;
    size_t source_count() const { return sources_.size(); }

private:
    struct Source {
        std::vector<int32_t> left, right;  // sums of the two pairs of a sample, by index modulo SIZE
        std::vector<int64_t> stamp;        // the index each slot holds, -1 for none
        int64_t next = -1;                 // where the next feed continues
        int32_t pending_left = 0, pending_right = 0;  // a pair waiting for its partner
        bool has_pending = false;
    };
    Source& source(size_t index);
    std::vector<Source> sources_;
};

// Sets the sound system's own master volume, where there is one: ALSA's "Master" control.
class MasterVolume {
public:
    virtual ~MasterVolume() = default;
    // True when a control took the level (0..31 per channel, 31 full, 0 off).
    virtual bool set_master(StereoLevel level) = 0;
    // True when there is a control to take it.
    virtual bool present() = 0;
};

class SoundCard {
public:
    // `master`: the sound system's master control, or nullptr to apply the master level to the
    // drives' output here.
    explicit SoundCard(std::unique_ptr<MasterVolume> master = nullptr);

    // ---- the drives' side
    // A drive's sound as on its disc, heard from `heard_at` on: the DSP hears it after the
    // drive's volumes and the CD level.
    void feed(size_t source, const int16_t* stereo, int64_t pairs, double heard_at);
    void cut(size_t source, double heard_at);
    // A drive's channel volumes (255 = as recorded), heard from now on.
    void set_source_volume(size_t source, uint8_t left, uint8_t right);
    // The gain of the drives' output after their own volumes: the CD level and, unless the
    // sound system's master control carries it, the master level.
    StereoGain output_gain() const;

    // ---- the player's side
    // Consecutive samples for a reader whose next sample is `cursor` (-1 for a new reader), kept
    // in step with the sound heard at `now`: a cursor further than DSP_SYNC_WINDOW from it
    // starts over at the sample heard now, unless `carry_on` (the reader is still in the loop
    // that read the block before). With the mixer's registers.
    void fetch(int64_t cursor, double now, SoundBlock& block, bool carry_on = false) const;
    void mixer_write(uint8_t index, uint8_t value);
    Sb16Mixer mixer() const;
    // Puts the registers back as they were (settings kept from an earlier run) without setting
    // the sound system's master, which kept its own level; only whether it has one is asked.
    void restore_mixer(const Sb16Mixer& mixer);

private:
    mutable std::mutex lock_;
    Sb16Mixer mixer_;
    SampleRing ring_;
    std::vector<StereoGain> source_volume_;  // by source, 1 = as recorded
    std::unique_ptr<MasterVolume> master_;
    bool master_elsewhere_ = false;  // the sound system's control took the last master level
};

// The sample index heard at `seconds`.
int64_t dsp_sample_index(double seconds);
