#pragma once
// The desk calculator (Alt-C): four functions in 32-bit floating point, one memory, the
// number typed and each result in the large font. It keeps the work area until Esc, and the
// panel keeps moving meanwhile.
#include <string>

struct App;

// Runs the calculator until Esc.
void calculator(App& app);
// One key typed in the calculator (upper-cased); false for Esc, which leaves it.
bool calculator_key(App& app, const std::string& key);

// A number as BASIC prints it: a blank or "-" for the sign, then the shortest form of at most
// `digits` significant digits, without a leading zero before the point (" .5"), and in
// exponent form (" 1.234568E+07") when the plain form would need more digits.
std::string basic_number_text(double value, int digits);
// The forms of a single-precision (7 digits) and a double-precision (16 digits) value.
std::string single_text(float value);
std::string double_text(double value);
