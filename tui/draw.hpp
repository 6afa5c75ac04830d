#pragma once
// Printing at a row and column, with colour markup, and in the large font.
// Row and column arguments are in-out: computed values are written back. The overloads
// taking `int` serve callers that pass literals or do not need the written-back values;
// an int16_t variable always picks the write-back form.
#include <cstdint>
#include <string_view>

struct TextScreen;
struct BigFont;

// Column 0 centres the text (41 - columns / 2). A row off the screen prints nothing.
void print_at(TextScreen& screen, int16_t row, int16_t& column, std::string_view text);
void print_at(TextScreen& screen, int16_t row, int column, std::string_view text);
// "@" yellow, "#" light grey, "$" bright white, "%" red background, "&" bright white on blue,
// "!" next row at the same column. Column 0 centres by the full width, markup included;
// a row of 0 or less starts at the current cursor.
void print_markup(TextScreen& screen, int16_t& row, int16_t& column, std::string_view text);
void print_markup(TextScreen& screen, int row, int column, std::string_view text);
// The UTF-8 text in the large font inside the box (row, column)..(bottom, right), word-wrapped.
// A character the font lacks is drawn as its base letter when the font has that (è as e), else
// from the font's Unifont table in block cells (a narrow one height + 1 columns wide, a wide one
// twice the height), else as a blank as wide as the space.
// Column < 0: only the top 4 rows of each glyph. Right < column: 80. Bottom 0: row + height;
// bottom < 0: the rest of the box is left as it is.
void big_text(TextScreen& screen, const BigFont& font, int16_t row, int16_t& column, int16_t& right, int16_t& bottom,
              std::string_view text);
void big_text(TextScreen& screen, const BigFont& font, int16_t row, int column, int right, int bottom,
              std::string_view text);
// big_text with the glyphs of the characters that begin in the first `lit` bytes of `text` in
// the foreground colour `lit_colour`, the rest and the cleared cells in the current colours.
void big_text_lit(TextScreen& screen, const BigFont& font, int16_t row, int column, int right, int bottom,
                  std::string_view text, size_t lit, int lit_colour);
// The letter an accented Latin letter of code page 437 is drawn with when the font lacks it
// (è as e, Ö as O, ß as s); 0 for any other code.
uint8_t base_letter(uint8_t code);
