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

// Where a track's sound lies in a rip: the audio file its INDEX 01 is in, and whether that file
// holds this track and no other. The player looks beside it and in its tags for lyrics.
struct TrackFile {
    std::string path;
    bool alone = false;
};

struct CarriedTitles {
    std::array<TitleSource, TITLE_ORIGINS> sources;
    std::string sheet_disc_id;  // the sheet's REM DISCID, as written
    std::string sheet;                  // the CUE sheet the disc came from; "" otherwise
    std::vector<TrackFile> track_files;  // tracks 1, 2, ...; none for a silent or pressed disc
};

// Longer texts are cut here already, so no disc can make the drive's answer large.
constexpr size_t CARRIED_TEXT_LIMIT = 1024;
constexpr size_t CARRIED_TRACK_LIMIT = 99;
// A file's path is longer than a title may be, but no longer than Linux lets it be.
constexpr size_t CARRIED_PATH_LIMIT = 4096;

bool titles_present(const TitleSource& source);

// What a disc image carries: its sheet's texts (when it came from a sheet), and the tags of each
// audio file that holds one track alone (a file holding the whole disc names no track, but its
// album and artist still name the disc).
// `sheet` is the sheet's path, or "" for a folder of files; each track's file is noted as well.
CarriedTitles carried_titles_of(const DiscImage& image, const std::string& sheet);

std::vector<uint8_t> encode_carried_titles(const CarriedTitles& titles);
// False on a payload that is not one of ours.
bool decode_carried_titles(const std::vector<uint8_t>& payload, CarriedTitles& titles);
