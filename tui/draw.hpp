#pragma once
// Printing at a row and column, with colour markup, and in the large font.
// Row and column arguments are in-out: computed values are written back.
#include <cstdint>
#include <string_view>

struct TextScreen;
struct BigFont;

void print_at(TextScreen& screen, int16_t row, int16_t& column, std::string_view text);
void print_at(TextScreen& screen, int16_t row, int16_t&& column, std::string_view text);
void print_markup(TextScreen& screen, int16_t& row, int16_t& column, std::string_view text);
void print_markup(TextScreen& screen, int16_t&& row, int16_t&& column, std::string_view text);
void big_text(TextScreen& screen, const BigFont& font, int16_t row, int16_t& column, int16_t& right, int16_t& bottom,
              std::string_view text);
void big_text(TextScreen& screen, const BigFont& font, int16_t row, int16_t column, int16_t right, int16_t bottom,
              std::string_view text);
