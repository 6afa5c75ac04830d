#pragma once
// Glyphs of the Unifont table, looked up and turned into block cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/unifont_table.hpp"

// A glyph's 16 rows, each with its dots from the left in the high bits; width 0 for none.
struct UnifontGlyph {
    int width = 0;  // 8 or 16
    std::array<uint16_t, UNIFONT_ROWS> rows{};
};

// Unifont's .hex text ("XXXX:" and 32 or 64 hex digits a line) into the table; lines of any
// other form, or past the Basic Multilingual Plane, are passed over.
void read_unifont_hex(UnifontTable& table, std::string_view hex);
// The glyph of `code`, reading the table's file first if it was not yet looked for.
UnifontGlyph unifont_glyph(UnifontTable& table, char32_t code);
// The glyph as `height` rows of half-block cells (code page 437 blocks), `columns` cells wide
// of which the last is a blank that spaces it from the next: every dot of the glyph that falls
// in a cell's half shows, so no stroke is lost when it is drawn smaller.
std::array<std::string, UNIFONT_ROWS> unifont_cells(const UnifontGlyph& glyph, int height, int columns);
