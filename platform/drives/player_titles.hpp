#pragma once
// The disc's titles as the player last sent them to the drive server, so that the desktop's
// remote control names what plays with or without the player on screen. They belong to the disc
// they were sent for, known by its table's end and its last track.
#include <cstdint>
#include <string>
#include <vector>

struct DriveState;

struct PlayerTitles {
    int16_t drive = 0;          // 3 = D:
    int32_t lead_out = 0;       // Red Book frames of the disc they were sent for
    uint8_t highest_track = 0;
    std::string disc;                 // UTF-8: "Performer / Title", or the title alone
    std::vector<std::string> tracks;  // tracks 1, 2, ...; UTF-8
};

// Each text is cut here, so that no record makes a message or the kept file large.
constexpr size_t PLAYER_TITLE_LIMIT = 1024;
constexpr size_t PLAYER_TITLE_TRACKS = 99;

// The titles name the disc that lies in the drive now.
bool titles_fit(const PlayerTitles& titles, const DriveState& drive);
// "Performer / Title" as the library writes a disc or track title: the performer, or "" when
// the text names none, and the title.
void split_performer(const std::string& text, std::string& performer, std::string& title);

std::vector<uint8_t> encode_player_titles(const PlayerTitles& titles);
// False on a payload that is not one of ours; texts longer than the limits are cut.
bool decode_player_titles(const std::vector<uint8_t>& payload, PlayerTitles& titles);
