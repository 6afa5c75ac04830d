#pragma once
// Lyrics files "CD" + idnum + ".Tnn" and the album file "CD" + idnum + ".ALB": reading a
// track's lyrics into the LyricStore, the line reader both share, the album writer, and the
// ways a song heading of the album is matched to a track.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct App;
struct LyricStore;
struct LyricView;
struct LrcHeader;
struct SourceLyrics;

constexpr const char* ALBUM_FILE_EXTENSION = ".ALB";
constexpr const char* SONG_MARK = "@SONG:";

// Reads lyric lines from `lines`, starting at `next`, into lines 1.. of the store: ";" lines
// are skipped, a line starting with a number other than 0 is timed (its text from character
// 10), times never decrease down the file, untimed lines before the first time get NO_TIME; a
// word-times comment right under a timed line gives that line its word times.
// Stops after 500 lines, at the end, or (when asked) after the next song heading, leaving
// `next` after the last line taken. Sets the count, empties the line after it, time(0) = 1.
void read_lyric_lines(LyricStore& store, const std::vector<std::string>& lines, size_t& next, bool stop_at_heading);

// A line of the album file that heads a song, in any case.
bool is_song_heading(std::string_view line);
// The heading that load_track_lyrics takes for a track: its title occurs in the heading
// after position 6. An empty title heads nothing.
bool heading_names_track(std::string_view line, std::string_view title);
// The heading that the extract command takes for a typed song name: it occurs anywhere.
bool heading_names_song(std::string_view line, std::string_view song);

enum TrackLyrics : uint8_t { LYRICS_NONE, LYRICS_FROM_FILE, LYRICS_FROM_ALBUM, LYRICS_FROM_SOURCE };
// Reads `track`'s lyrics into the store: its own lyrics file, or else its song in the album
// file, or else what the rip keeps beside or inside the track's audio file (lyric_sources.hpp,
// said in `source` when given); without any, the one line saying which file is missing.
// Changes nothing else.
TrackLyrics read_track_lyrics(App& app, LyricStore& store, int16_t track, SourceLyrics* source = nullptr);
// Loads the current track's lyrics: its own lyrics file, or else its song in the album file.
// Without either the store holds one line saying which file is missing. Marks the lyric
// views for resynchronisation and the store as the current track's.
void load_track_lyrics(App& app, LyricStore& store, LyricView& view);

// Gathers the disc's lyrics files into the album file, after a table of the tracks;
// `comment`, when given, stands under the IDNUM line. Sets the album flag.
void write_album_file(App& app, const std::string& comment);

// What an exported LRC file's head says about `track`: the artist, title and album its titles
// name, and its length.
LrcHeader lrc_header_of(const App& app, int16_t track);
