#pragma once
// The three names the library and the services know a disc by, worked out from a table of
// contents as the player reads it from the drive: the IDNUM, the freedb ID and the MusicBrainz
// disc ID. Two layouts of one disc must give the same three.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/cue_sheet.hpp"

struct DiscNames {
    std::string idnum, freedb, musicbrainz;
    bool operator==(const DiscNames&) const = default;
};

// Red Book starts of tracks 1..N, which of them are data, the lead-out.
DiscNames disc_names_of(const std::vector<int32_t>& starts, const std::vector<bool>& data, int32_t lead_out);
DiscNames disc_names_of(const DiscImage& image);
