// The decoding path of the formats FFmpeg reads for us (WavPack, APE, ALAC and AAC in MPEG-4,
// TTA, WMA, Opus in Matroska...): measuring, reading, and seeking back and forth. The bytes are
// handed over as an open file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/audio/ffmpeg_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("decode", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const FfmpegInfo probed = probe_ffmpeg_descriptor(fd);
    FfmpegInfo info;
    FfmpegFile file = open_ffmpeg_descriptor(fd, info);
    if (!file) return 0;
    if (info.samples < 0 || info.sample_rate <= 0 || info.channels <= 0) __builtin_trap();
    if (probed.readable && probed.samples != info.samples) __builtin_trap();
    std::vector<int16_t> out(static_cast<size_t>(4096) * static_cast<size_t>(info.channels));
    int64_t given = 0;
    for (int reads = 0; reads < 8; ++reads) {
        const int64_t got = ffmpeg_read(*file, out.data(), 4096);
        if (got < 0 || got > 4096) __builtin_trap();
        given += got;
        if (got == 0) break;
    }
    if (given > info.samples) __builtin_trap();
    for (const int64_t at : {info.samples / 2, int64_t{0}, info.samples, info.samples / 3}) {
        if (ffmpeg_seek(*file, at) && ffmpeg_read(*file, out.data(), 1024) > info.samples - at) __builtin_trap();
    }
    return 0;
}
