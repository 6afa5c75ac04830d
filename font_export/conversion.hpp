#pragma once
// The three ways charport turns a glyph's dots into the text rows of a big-font glyph: one
// character per dot (normal set), one half block per two dot rows (half-block set), or one
// quarter block per 2 x 2 dots (Tunedek set, whose shapes two loader programs supply).
#include <array>
#include <string>

#include "font_export/character_set.hpp"

constexpr char SET_NORMAL = 'N', SET_HALF_BLOCK = 'H', SET_TUNEDEK = 'T';
constexpr int MAX_OUTPUT_ROWS = 16;

// Rows 1..16; unused rows are empty.
using GlyphRows = std::array<std::string, MAX_OUTPUT_ROWS + 1>;

// Dot row r (1..size) of glyph `code` as 8 characters: 219 for a set dot, a blank for a clear one.
// Rows outside the glyph are empty.
GlyphRows pixel_rows(const CharacterSet& set, int code);
// The output rows of one glyph in set N, H or T, from dot row `first_row` down; a dot row beyond
// the glyph counts as blank.
GlyphRows convert_glyph(const GlyphRows& pixels, int size, char set_kind, int first_row);
