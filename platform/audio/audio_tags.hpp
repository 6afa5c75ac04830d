#pragma once
// The tags of an audio file (FLAC, Ogg, WAV, AIFF, MP3...) as TagLib reads them.
#include <string>

struct AudioTags {
    std::string album, album_artist, artist, title;  // UTF-8, "" when absent
    int track_number = 0;                            // 0 when absent
    int disc_number = 0;                             // of a set of discs ("2", "2/3"); 0 when absent
};

// False when the file is no regular file or TagLib knows no tags in it. The open never waits
// (a named pipe in the file's place is refused).
bool read_audio_tags(const std::string& path, AudioTags& tags);
