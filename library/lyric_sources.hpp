#pragma once
// Where a track's lyrics come from when the library has no lyrics file for it, in this order: an
// LRC file beside the track's audio file (for a single-image rip, "<sheet> - NN.lrc" or
// "NN.lrc" in the sheet's folder), then the lyrics in that file's tags. What is found shows like
// a library file and becomes one when it is saved or edited.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/carried_titles.hpp"

struct LyricStore;

enum LyricSource : uint8_t { SOURCE_NONE, SOURCE_LRC_FILE, SOURCE_TAGS };

struct SourceLyrics {
    LyricSource source = SOURCE_NONE;
    std::string where;                  // the file they came from
    std::vector<std::string> problems;  // what of them could not be taken
};

// The LRC files that may hold `track`'s lyrics, in the order they are tried.
// `disc` says where the drive's disc keeps each track's sound (carried_titles.hpp).
std::vector<std::string> lrc_file_candidates(const CarriedTitles& disc, int16_t track);
// Reads `track`'s lyrics from the first source that has them. Timed lyrics in the tags come
// before plain ones. With none the store is left as it was.
SourceLyrics read_source_lyrics(const CarriedTitles& disc, int16_t track, LyricStore& store);
