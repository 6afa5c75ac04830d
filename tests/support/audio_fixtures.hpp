#pragma once
// Small disc-image fixtures made in a temporary folder: audio files whose samples say where
// they are, raw sectors of known bytes, and sheets as text.
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const;
};

// The formats the tagged rips of the tests are written in.
constexpr int FLAC_16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int OGG_VORBIS = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// Sample i (0..587) of frame `frame` of a ramp that starts at `base`: the left channel counts
// frames, the right one the sample within the frame.
int16_t ramp_left(int base, int32_t frame);
int16_t ramp_right(int sample);

// A ramp of `frames` whole frames and `extra_samples` more, at 44.1 kHz, written by libsndfile in `format`.
void write_ramp(const std::string& path, int base, int32_t frames, int32_t extra_samples = 0,
                int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16);
// Raw 16-bit stereo sectors of the same ramp, little- or big-endian.
std::string raw_ramp(int base, int32_t frames, bool big_endian = false);
// A VBR MP3 at 44.1 kHz stereo: `silent` frames of silence, then `loud` frames of noise, so its
// bit rate varies widely. Without its info frame (stripped) nothing in the file says how long
// it is, and its first frame's bit rate makes any guess wrong. The title and track-number tags
// are written when given.
void write_vbr_mp3(const std::string& path, int32_t silent, int32_t loud, bool strip_info_frame = false,
                   const std::string& title = "", const std::string& track = "");
// Any sample frames, interleaved, at any rate and channel count.
void write_samples(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate,
                   int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16);
