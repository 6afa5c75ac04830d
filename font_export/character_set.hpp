#pragma once
// The display adapter's character set as charport reads it: 256 glyphs in code-page-437 order,
// 8 dots wide and 8, 14 or 16 dot rows tall, taken from a Linux console font.
#include <array>
#include <cstdint>
#include <string>

#include "font_export/psf_font.hpp"

constexpr int MAX_DOT_ROWS = 16;

struct CharacterSet {
    int size = 0;  // dot rows per glyph: 8, 14 or 16
    // Per code, one byte per dot row, the top bit the leftmost dot.
    std::array<std::array<uint8_t, MAX_DOT_ROWS>, 256> rows{};
};

// The console fonts of each size used when CHARPORT_FONT names none: the classic VGA shapes,
// with the box, block and accented letters of code page 437.
std::string default_font_file(int size);
// The glyphs of `font` in code-page-437 order through its Unicode table; a code without a glyph
// stays blank. A font without a table is taken to be in that order already.
CharacterSet cp437_character_set(const PsfFont& font, int size);
// Reads the console font at `path` (gzipped or not) for glyphs `size` rows tall; false with
// `problem` naming the file and what is wrong with it.
bool load_character_set(const std::string& path, int size, CharacterSet& set, std::string& problem);
