#include "support/audio_fixtures.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunedek-audio-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string full = file(name);
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

int16_t ramp_left(int base, int32_t frame) { return static_cast<int16_t>(base + frame); }
int16_t ramp_right(int sample) { return static_cast<int16_t>(sample * 50 - 14700); }

void write_samples(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sound) throw std::runtime_error(std::string("cannot write ") + path + ": " + sf_strerror(nullptr));
    sf_writef_short(sound, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(sound);
}

void write_ramp(const std::string& path, int base, int32_t frames, int32_t extra_samples, int format) {
    std::vector<int16_t> samples;
    for (int32_t f = 0; f <= frames; ++f) {
        for (int i = 0; i < 588 && (f < frames || i < extra_samples); ++i) {
            samples.push_back(ramp_left(base, f));
            samples.push_back(ramp_right(i));
        }
    }
    write_samples(path, samples, 2, 44100, format);
}

std::string raw_ramp(int base, int32_t frames, bool big_endian) {
    std::string bytes;
    auto put = [&](int16_t value) {
        const auto u = static_cast<uint16_t>(value);
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += big_endian ? hi : lo;
        bytes += big_endian ? lo : hi;
    };
    for (int32_t f = 0; f < frames; ++f) {
        for (int i = 0; i < 588; ++i) {
            put(ramp_left(base, f));
            put(ramp_right(i));
        }
    }
    return bytes;
}
