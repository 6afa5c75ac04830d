#pragma once
// The text helpers every part shares, and the one place for each number format.
#include <cstdint>
#include <string>
#include <string_view>

std::string format_mm_ss(int32_t a, int32_t b);
std::string trim_right(std::string_view text);
int16_t file_exists(const std::string& name);
std::string strip_hyphens(std::string_view text);
// The standard numeric form: a blank (or "-") for the sign, the digits, a trailing blank: " 5 ", "-5 ".
std::string number_text(int64_t value);
// A fixed-width template: each run of "#" takes the value right-aligned ("##", "Stp##",
// "######## "); a value too wide for its field is shown with a leading "%", as BASIC does.
std::string format_template(std::string_view pattern, int64_t value);
// The numeric value of a text: leading blanks skipped, the longest prefix that forms a
// number (sign, digits, one point, exponent), 0 when there is none.
double numeric_value(std::string_view text);
// Rounds to the nearest integer, halves to even.
int64_t round_half_even(double value);
std::string to_upper(std::string_view text);
