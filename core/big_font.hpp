#pragma once
// The multi-row lettering font: glyph columns side by side in each of its rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct UnifontTable;

constexpr int16_t MAX_FONT_HEIGHT = 16;
constexpr int16_t MAX_FONT_GLYPHS = 224;

struct BigFont {
    int16_t height = 0;
    int16_t count = 0;
    std::array<std::string, MAX_FONT_HEIGHT + 1> rows;  // 1..16, code page 437
    std::vector<int16_t> start = std::vector<int16_t>(MAX_FONT_GLYPHS + 1);  // 1..count
    std::vector<int16_t> width = std::vector<int16_t>(MAX_FONT_GLYPHS + 1);
    std::string normal_command;
    std::string alt_command;
    bool from_file = false;  // the two commands are run only for a font read from a file
    std::string path;        // the file it was read from
    uint32_t generation = 0;  // counts the loads, so that what a font drew knows it changed
    std::vector<std::string> refused;  // its commands the user would not have run
    // Where the characters the font lacks are drawn from; none: they are drawn as their base
    // letter or a blank. Kept when another font is loaded.
    UnifontTable* unifont = nullptr;
};

