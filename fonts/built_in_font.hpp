#pragma once
// The font used when no font file is loaded: large lettering in half-block characters.
#include <array>
#include <cstdint>
#include <string_view>

constexpr int16_t BUILT_IN_FONT_HEIGHT = 5;
constexpr int16_t BUILT_IN_FONT_COUNT = 95;  // codes 32 to 126

// The glyph rows as lines of a font file without its header (code page 437, each row quoted),
// glyph by glyph from the blank, each glyph top row first, so the file reader reads them as it reads a file.
extern const std::array<std::string_view, BUILT_IN_FONT_HEIGHT * BUILT_IN_FONT_COUNT> BUILT_IN_FONT_LINES;
