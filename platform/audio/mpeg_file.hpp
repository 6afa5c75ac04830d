#pragma once
// MPEG audio (MP3 and its layers 1 and 2) through libmpg123, which nothing else here may make
// print: its length is counted frame by frame before the tracks are laid out, so a VBR file
// without an info frame is exactly as long as it decodes.
#include <cstdint>
#include <memory>
#include <string>

struct MpegInfo {
    bool readable = false;
    std::string problem;  // why not, when not readable
    int64_t samples = 0;  // sample frames, as decoding gives them
    int32_t sample_rate = 0;
    int32_t channels = 0;
    // ID3 tags as the file holds them (version 2 in UTF-8, version 1 in any), "" when absent.
    std::string title, artist, album, track_number;
};

MpegInfo probe_mpeg_file(const std::string& path);

struct MpegDecoder;
struct MpegDecoderDelete {
    void operator()(MpegDecoder* decoder) const;
};
using MpegFile = std::unique_ptr<MpegDecoder, MpegDecoderDelete>;

// Opens the file for decoding to 16-bit samples in its own rate and channels; null when it cannot.
MpegFile open_mpeg_file(const std::string& path, MpegInfo& info);
// Moves to sample frame `sample`; false when the decoder cannot.
bool mpeg_seek(MpegDecoder& decoder, int64_t sample);
// Up to `frames` sample frames, interleaved; how many came (0 at the end or on a fault).
int64_t mpeg_read(MpegDecoder& decoder, int16_t* samples, int64_t frames);
