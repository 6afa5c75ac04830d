// gnudb's answer to "cddb read", an xmcd entry as any server may send it: read within the
// record's limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/metadata_lookup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    ReleaseChoice release;
    if (parse_gnudb_read(body, release) != ServiceAnswer::FOUND) return 0;
    if (release.titles.tracks.size() > CARRIED_TRACK_LIMIT) __builtin_trap();
    for (const CarriedText& track : release.titles.tracks)
        if (track.title.size() > CARRIED_TEXT_LIMIT || track.performer.size() > CARRIED_TEXT_LIMIT) __builtin_trap();
    return 0;
}
