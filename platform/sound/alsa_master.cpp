/*
 * Sets the level of the "Master" control of an ALSA card from five-bit left and right levels.
 * set_master() and present() both go through with_master(), which opens the mixer, finds the
 * element, hands it to the caller's function and closes the mixer again, so no handle outlives a
 * call. If a step fails the function is not run, and the false set beforehand is the answer.
 */
#include "platform/sound/alsa_master.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

namespace {
void silent_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

// A five-bit level in ALSA's hundredths of a decibel: 31 is 0 dB, 2 dB a step.
long level_centibels(uint8_t level) { return (2L * level - 62L) * 100L; }

// Sets one channel, by decibels where the control has a usable scale and otherwise by its raw
// range. Level 0 turns the playback switch off if there is one and goes on to the raw minimum.
bool set_channel(snd_mixer_elem_t* elem, snd_mixer_selem_channel_id_t channel, uint8_t level) {
    if (snd_mixer_selem_has_playback_switch(elem)) snd_mixer_selem_set_playback_switch(elem, channel, level > 0);
    long min_db = 0, max_db = 0;
    if (level > 0 && snd_mixer_selem_get_playback_dB_range(elem, &min_db, &max_db) == 0 && max_db > min_db) {
        // Level 24 asks for -1400, that is -14 dB, held to what the control can do.
        const long want = std::clamp(level_centibels(level), min_db, max_db);
        return snd_mixer_selem_set_playback_dB(elem, channel, want, 0) == 0;
    }
    long low = 0, high = 0;
    if (snd_mixer_selem_get_playback_volume_range(elem, &low, &high) < 0 || high < low) return false;
    // Spreads 0 to 31 over the raw range: level 24 on a range of 0 to 87 gives 67.
    const long value = low + std::lround(static_cast<double>(high - low) * level / 31.0);
    return snd_mixer_selem_set_playback_volume(elem, channel, value) == 0;
}

class AlsaMasterVolume final : public MasterVolume {
public:
    explicit AlsaMasterVolume(std::string control) : control_(std::move(control)) {}

    bool set_master(StereoLevel level) override {
        bool done = false;
        with_master([&](snd_mixer_elem_t* elem) {
            if (snd_mixer_selem_is_playback_mono(elem)) {
                // One channel has to stand for both sides, so the louder one decides.
                done = set_channel(elem, SND_MIXER_SCHN_MONO, std::max(level.left, level.right));
            } else {
                done = set_channel(elem, SND_MIXER_SCHN_FRONT_LEFT, level.left);
                // The call stands before "&& done" so that the right side is set even when the
                // left one failed.
                done = set_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT, level.right) && done;
            }
        });
        return done;
    }

    bool present() override {
        bool found = false;
        with_master([&](snd_mixer_elem_t*) { found = true; });
        return found;
    }

private:
    // Runs `use` on the control's "Master" element when there is one with a playback volume.
    template <typename Use>
    void with_master(Use use) {
        snd_lib_error_set_handler(silent_alsa_errors);
        snd_mixer_t* mixer = nullptr;
        if (snd_mixer_open(&mixer, 0) < 0) return;
        if (snd_mixer_attach(mixer, control_.c_str()) == 0 && snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 &&
            snd_mixer_load(mixer) == 0) {
            snd_mixer_selem_id_t* id = nullptr;
            // Allocated on the stack, so it is not freed here and must not be used after the
            // function returns.
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, "Master");
            snd_mixer_elem_t* elem = snd_mixer_find_selem(mixer, id);
            if (elem && snd_mixer_selem_has_playback_volume(elem)) use(elem);
        }
        snd_mixer_close(mixer);
    }

    std::string control_;
};
}  // namespace

std::string alsa_control_device(const std::string& pcm_device) {
    for (const char* prefix : {"hw:", "plughw:"}) {
        const std::string p = prefix;
        if (pcm_device.compare(0, p.size(), p) != 0) continue;
        // "plughw:1,0" gives the card "1" and so "hw:1". Without a comma the count runs past the
        // end and substr() takes all the rest.
        const std::string card = pcm_device.substr(p.size(), pcm_device.find(',') - p.size());
        if (!card.empty()) return "hw:" + card;
    }
    return "default";
}

std::unique_ptr<MasterVolume> make_alsa_master(const std::string& pcm_device) {
    return std::make_unique<AlsaMasterVolume>(alsa_control_device(pcm_device));
}
