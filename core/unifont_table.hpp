#pragma once
// GNU Unifont's bitmaps (8 or 16 dots wide, 16 tall, the whole Basic Multilingual Plane), which
// big text draws the characters from that the big font lacks. The file is read the first time
// such a character is drawn, not at start-up: most titles never need it.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* UNIFONT_PATH = "/usr/share/unifont/unifont.hex";
constexpr int UNIFONT_ROWS = 16;

struct UnifontTable {
    std::string path = UNIFONT_PATH;
    bool read = false;            // looked for once; a missing file leaves the table empty
    std::vector<char32_t> codes;  // ascending
    std::vector<uint32_t> first;  // beside `codes`: where the glyph's rows begin in `dots`
    std::vector<uint8_t> dots;    // per glyph 16 rows of 1 byte (8 dots wide) or 2 (16 wide)
};
