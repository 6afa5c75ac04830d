#pragma once
// What the catalog view keeps between passes. Its entries live in the LyricStore; the names
// here are the files' own, byte for byte, because an entry shows a name only as far as the
// screen can draw it.
#include <array>
#include <cstdint>
#include <string>

#include "core/lyric_store.hpp"

struct CatalogState {
    int16_t catalog_type = 0;  // 0 discs, 1 lyrics, 2 albums, 3 all
    int16_t sort_state = 0;    // 0, 1, 2: sorted by column 1, 6 or 20
    int16_t sort_column = 1;
    int16_t first_line = 1;  // the entry on the top row: the one E and Delete act on
    // By entry number (columns 1-3 of the entry), which sorting keeps.
    std::array<std::string, MAX_LYRIC_LINES + 1> file_names;
    // Why the list is empty or shorter than the folder: a folder that is gone, files skipped.
    std::string problem;
};
