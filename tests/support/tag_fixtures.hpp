#pragma once
// Tags written into test audio files by TagLib, as a tagger would.
#include <string>

struct TagsToWrite {
    std::string album, album_artist, artist, title;
    int track = 0;
};

// Writes the tags into the file at `path` (FLAC, Ogg, ...); false when TagLib cannot.
bool write_tags(const std::string& path, const TagsToWrite& tags);
