// CUE sheets as rips and hand edits give them. The sheet's folder holds a short WAV and a BIN
// file, so FILE lines can name real files and the track and index rules are reached.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "platform/drives/cue_sheet.hpp"

namespace {
void make_files() {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open((fuzz_folder() + "a.wav").c_str(), SFM_WRITE, &info);
    std::vector<int16_t> samples(2 * 588 * 300, 0);
    sf_writef_short(sound, samples.data(), 588 * 300);
    sf_close(sound);
    const std::string sectors(2352 * 300, '\0');
    fuzz_file("a.bin", reinterpret_cast<const uint8_t*>(sectors.data()), sectors.size());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_files();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const DiscImage image = parse_cue_text(bytes, fuzz_folder() + "fuzz.cue");
        // A disc that loads keeps its tracks in order, inside the disc; only a data track the
        // rip left out may have no frames.
        for (size_t k = 0; k < image.tracks.size(); ++k) {
            if (image.tracks[k].start < 0 || image.tracks[k].start >= image.lead_out) __builtin_trap();
            if (k > 0 && image.tracks[k].start < image.tracks[k - 1].start) __builtin_trap();
            if (k > 0 && image.tracks[k].start == image.tracks[k - 1].start &&
                (image.tracks[k - 1].is_audio || image.problem.empty()))
                __builtin_trap();
        }
    } catch (const CueError&) {
    }
    return 0;
}
