#pragma once
// The titles of a disc that has no information file, taken from what the disc carries itself:
// its CUE sheet, the tags of its files, its CD-Text. They show at once and count as read; the
// first save writes them to the information file, as typed titles are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drives/carried_titles.hpp"

struct DiscRecord;

// The longest title the record takes from outside: what the title editor and the track list hold.
constexpr size_t TITLE_LIMIT = 64;

// Text from outside (UTF-8) as the record holds it: in NFC, blanks around it trimmed, cut to
// `limit` columns without splitting a character. A control character stays one character, which
// the screen shows as its glyph.
std::string record_text(std::string_view utf8, size_t limit = TITLE_LIMIT);
// A disc title as information files hold it: "Performer / Title", or whichever of them is given.
std::string performer_title(std::string_view performer, std::string_view title);
// Track 1 .. `track_count` (at most MAX_TITLE_TRACKS) and the disc still have their default titles.
bool disc_untitled(const DiscRecord& disc, int16_t track_count);

// Fills the disc's and each track's title, field by field, from the first source that names it:
// the sheet, then the tags, then the CD-Text. A track's performer is shown in front of its title
// only when it differs from the disc's. Sets `titles_carried` and returns true when anything
// was filled in.
bool fill_carried_titles(DiscRecord& disc, const CarriedTitles& titles, int16_t track_count);

// The artist, title and album a track's titles name, in code page 437: "Artist / Title" and
// "Artist / Album" as information files join them, a track's own artist before the disc's. ""
// for what they do not say; a default title says nothing.
struct TrackNames {
    std::string artist, title, album;
};
TrackNames track_names(const DiscRecord& disc, int16_t track);
// The performer and title of track `track`'s title: as its source gave them apart while that
// still holds, else split at the first " / ".
void split_track_title(const DiscRecord& disc, int16_t track, std::string& performer, std::string& title);
