// MusicBrainz's disc-ID answer as any server may send it: the releases are read within the
// record's limits, and the one that holds the disc gives its medium.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/metadata_lookup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<ReleaseChoice> releases;
    const ServiceAnswer answer = parse_musicbrainz_answer(body, "Eaq6hK2pfyjLR8hEPK76r795c2g-", releases);
    if (answer == ServiceAnswer::FOUND && releases.empty()) __builtin_trap();
    if (releases.size() > MAX_RELEASES) __builtin_trap();
    for (const ReleaseChoice& release : releases) {
        if (release.titles.tracks.size() > CARRIED_TRACK_LIMIT) __builtin_trap();
        if (release.titles.disc.title.size() > CARRIED_TEXT_LIMIT) __builtin_trap();
        if (release.titles.disc.performer.size() > CARRIED_TEXT_LIMIT) __builtin_trap();
    }
    return 0;
}
