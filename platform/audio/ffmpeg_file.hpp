#pragma once
// Every format the other decoders do not take (WavPack, Monkey's Audio, ALAC and AAC in MPEG-4,
// TTA, WMA...) through FFmpeg's libavformat and libavcodec. FFmpeg never opens a file itself: it
// reads an open descriptor through our own I/O, and nothing it logs is printed. Lengths are
// exact to the sample: taken from a container that counts in samples (MPEG-4 with its edit
// list, WavPack, APE, TTA), else counted by decoding, and cut to the length an iTunSMPB tag
// gives; the encoder's priming samples (AAC's delay, Opus's pre-skip) are not played.
#include <cstdint>
#include <memory>
#include <string>

struct FfmpegInfo {
    bool readable = false;
    std::string problem;  // why not, when not readable
    int64_t samples = 0;  // sample frames, as the decoder gives them
    int32_t sample_rate = 0;
    int32_t channels = 0;
};

struct FfmpegDecoder;
struct FfmpegDecoderDelete {
    void operator()(FfmpegDecoder* decoder) const;
};
using FfmpegFile = std::unique_ptr<FfmpegDecoder, FfmpegDecoderDelete>;

// Measures an open file, which stays open and is not moved (it is read with pread).
FfmpegInfo probe_ffmpeg_descriptor(int fd);
// Opens a file for decoding to 16-bit samples in its own rate and channels; takes the
// descriptor, which it closes. Null when it cannot be decoded.
FfmpegFile open_ffmpeg_descriptor(int fd, FfmpegInfo& info);
// Moves to sample frame `sample`; false when the decoder cannot.
bool ffmpeg_seek(FfmpegDecoder& decoder, int64_t sample);
// Up to `frames` sample frames, interleaved; how many came (0 at the end or on a fault).
int64_t ffmpeg_read(FfmpegDecoder& decoder, int16_t* samples, int64_t frames);
