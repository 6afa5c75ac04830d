#pragma once
// The disc information file "CD" + idnum + ".CD" (disc title, track titles, PlayList line), the
// lyric marks found beside it, and the identification that fills the DiscRecord for the disc in
// the selected drive. With an empty idnum none of these touches a file.
#include <cstdint>
#include <string>

struct App;
struct DiscRecord;
struct PlayList;
struct SettingsTable;

constexpr int16_t MAX_TITLE_TRACKS = 99;
constexpr int16_t MAX_PLAYLIST_STEPS = 100;

// Reads the selected drive's table of contents and position, computes the IDNUM, resets the
// programme state, reads the information file, scans the lyrics and album files and sets the
// repeat mode from the settings.
void identify_disc(App& app);

// The titles of a disc no file names: "Track" + blank + number, and the information file's name.
std::string default_track_title(int16_t track);
std::string default_disc_title(const DiscRecord& disc);

// Fills the titles and the PlayList of a disc of `track_count` tracks from its information file
// in `data_path`, or the defaults when there is none. Throws TrapError when the file cannot be read.
void read_disc_info_file(DiscRecord& disc, PlayList& list, int16_t track_count, int16_t current_track,
                         const std::string& data_path, const SettingsTable& settings);
void read_disc_info_file(App& app);

// Replaces the information file with the titles and the PlayList. While the disc title is empty
// or still the default, only when a title or the PlayList differs from what was read (or last
// saved). Throws TrapError when the file cannot be written.
void write_disc_info_file(DiscRecord& disc, const PlayList& list, int16_t track_count,
                          const std::string& data_path);
void write_disc_info_file(App& app);

// The steps of a PlayList line (3 characters each); values outside 0..track_count are dropped.
// A line that is just 1, 2, ..., k holds no programme and leaves the list empty. Otherwise
// `switch_on` (the setting PRG is 1) turns programmed play on.
void parse_playlist_line(PlayList& list, const std::string& line, int16_t track_count, int16_t current_track,
                         bool switch_on);
// The PlayList line as written: every step right-aligned in 3 characters.
std::string playlist_line(const PlayList& list);

// Marks the tracks that have a lyrics file "CD" + idnum + ".Tnn"; none while track 1's title
// is still "Track 1".
void scan_lyric_files(DiscRecord& disc, int16_t track_count, const std::string& data_path);
// Marks the tracks whose title heads a song ("@SONG: " + title) in the album file.
void scan_album_songs(DiscRecord& disc, int16_t track_count, const std::string& data_path);
