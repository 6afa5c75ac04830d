#pragma once
// Tags written into test audio files by TagLib, as a tagger would.
#include <string>
#include <vector>

#include "platform/drives/carried_titles.hpp"

struct TagsToWrite {
    std::string album, album_artist, artist, title;
    int track = 0;
};

// Writes the tags into the file at `path` (FLAC, Ogg, ...); false when TagLib cannot.
bool write_tags(const std::string& path, const TagsToWrite& tags);

// Adds a DISCNUMBER tag ("2", "2/3") to the file's tags; false when TagLib cannot.
bool write_disc_number(const std::string& path, const std::string& disc);

// Each track of a source as "Performer|Title", or the title alone when it has no performer.
std::vector<std::string> titles_of(const TitleSource& source);
