#pragma once
// The titles a disc carries itself, as its drive finds them: the CUE sheet's TITLE and
// PERFORMER, the tags of its per-track audio files, and the CD-Text of a pressed disc. The
// drive only reports them; the player decides which to show.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/cue_sheet.hpp"

struct CarriedText {
    std::string title, performer;  // UTF-8, "" when not given
};

struct TitleSource {
    CarriedText disc;
    std::vector<CarriedText> tracks;  // tracks 1, 2, ... as far as the source names them
};

enum TitleOrigin : uint8_t { TITLES_FROM_SHEET, TITLES_FROM_TAGS, TITLES_FROM_CD_TEXT, TITLE_ORIGINS };

struct CarriedTitles {
    std::array<TitleSource, TITLE_ORIGINS> sources;
    std::string sheet_disc_id;  // the sheet's REM DISCID, as written
};

// Longer texts are cut here already, so no disc can make the drive's answer large.
constexpr size_t CARRIED_TEXT_LIMIT = 1024;
constexpr size_t CARRIED_TRACK_LIMIT = 99;

bool titles_present(const TitleSource& source);

// What a disc image carries: its sheet's texts (when it came from a sheet), and the tags of each
// audio file that holds one track alone (a file holding the whole disc names no track, but its
// album and artist still name the disc).
CarriedTitles carried_titles_of(const DiscImage& image, bool from_sheet);

std::vector<uint8_t> encode_carried_titles(const CarriedTitles& titles);
// False on a payload that is not one of ours.
bool decode_carried_titles(const std::vector<uint8_t>& payload, CarriedTitles& titles);
