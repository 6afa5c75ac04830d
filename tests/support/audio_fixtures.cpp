#include "support/audio_fixtures.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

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

void write_vbr_mp3(const std::string& path, int32_t silent, int32_t loud, bool strip_info_frame,
                   const std::string& title, const std::string& track) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sound) return;
    int mode = SF_BITRATE_MODE_VARIABLE;
    sf_command(sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    if (!title.empty()) sf_set_string(sound, SF_STR_TITLE, title.c_str());
    if (!track.empty()) sf_set_string(sound, SF_STR_TRACKNUMBER, track.c_str());
    std::vector<int16_t> samples(static_cast<size_t>(silent + loud) * 588 * 2, 0);
    uint32_t noise = 12345;
    for (size_t i = static_cast<size_t>(silent) * 588 * 2; i < samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        samples[i] = static_cast<int16_t>(static_cast<int32_t>((noise >> 16) & 0x3FFF) - 8192);
    }
    sf_writef_short(sound, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(sound);
    if (!strip_info_frame) return;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0 && bytes.size() > 10)
        at = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    // The info frame is the first MPEG-1 layer III frame: its length from its bit rate and padding.
    static const int KBPS[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    const auto header = static_cast<unsigned char>(bytes[at + 2]);
    const size_t length = 144000u * static_cast<size_t>(KBPS[header >> 4]) / 44100u + ((header >> 1) & 1u);
    bytes.erase(at, length);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
