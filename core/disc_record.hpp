#pragma once
#include <array>
#include <cstdint>
#include <string>

struct DiscRecord {
    std::string idnum;  // "" = no disc identified
    std::string xmcd_id_text;
    std::string freedb_id;       // 8 hex digits, "" when not known
    std::string musicbrainz_id;  // 28 characters, "" when not known
    int32_t disc_length = 0;
    std::string disc_title;
    std::array<std::string, 101> track_titles;  // 0..100
    // A track's title as a source gave it apart from its performer (a title that holds " / "
    // itself): it stands while the track's title still ends in it, and "" leaves the title to be
    // read as "Performer / Title", as gnudb and a user write them.
    std::array<std::string, 101> title_parts;
    std::array<int16_t, 101> has_lyrics{};
    int16_t album = 0;
    int16_t info_file_exists = 0;  // the information file was there when the record was read
    // The information file's lines as the titles and the PlayList stood when they were read or
    // last saved: a change to any of them is saved, even while the disc title is the default.
    std::string info_as_read;
    int16_t edit_request = 0;
    int16_t titles_carried = 0;  // the titles came from the disc itself (its sheet, tags or CD-Text)
};
