// The audio-file probe that measures each file of a rip: WAV, FLAC, AIFF, Ogg, and whatever
// else is named in a sheet. The bytes are handed over as an open file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/audio/audio_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("probe", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return 0;
    }
    const AudioFileInfo info = probe_audio_descriptor(fd);
    if (info.readable && (info.cd_frames < 0 || info.samples < 0 || info.sample_rate <= 0)) __builtin_trap();
    return 0;
}
