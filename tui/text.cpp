#include "tui/text.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string format_mm_ss(int32_t a, int32_t b) {
    if (b == 254) b = 0;
    // The last two characters of the signed form keep the field two wide even for a
    // value that comes out as a single digit.
    auto two = [](int64_t value) {
        std::string digits = (value < 0 ? "" : " ") + std::to_string(value);
        return digits.substr(digits.size() - 2);
    };
    return two(int64_t{a} + 100) + ":" + two(int64_t{b} + 100);
}

std::string trim_right(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return std::string(text.substr(0, end));
}

int16_t file_exists(const std::string& name) {
    // Never opened, so never waited on (a named pipe, a device). Whatever could be read counts:
    // the read that follows says what is wrong with a folder or a pipe in a file's place.
    return ::access(name.c_str(), R_OK) == 0 ? 1 : 0;
}

std::string strip_hyphens(std::string_view text) {
    const size_t at = text.size() > 2 ? text.find('@', 2) : std::string_view::npos;
    const std::string_view kept = at == std::string_view::npos ? text : text.substr(0, at);
    std::string result;
    for (char c : kept)
        if (c != '-') result += c;
    return result;
}

std::string number_text(int64_t value) { return (value < 0 ? "" : " ") + std::to_string(value) + " "; }

std::string format_template(std::string_view pattern, int64_t value) {
    const size_t first = pattern.find('#');
    if (first == std::string_view::npos) return std::string(pattern);
    size_t last = first;
    while (last < pattern.size() && pattern[last] == '#') ++last;
    const size_t width = last - first;
    const std::string digits = std::to_string(value);
    std::string result(pattern.substr(0, first));
    if (digits.size() > width)
        result += "%" + digits;
    else
        result += std::string(width - digits.size(), ' ') + digits;
    // With one value, output ends where a second field would begin.
    const size_t next = pattern.find('#', last);
    result += pattern.substr(last, next == std::string_view::npos ? std::string_view::npos : next - last);
    return result;
}

double numeric_value(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exponent_digits = j;
        while (j < text.size() && is_digit(text[j])) ++j;
        if (j > exponent_digits) end = j;
    }
    std::string number(text.substr(begin, end - begin));
    for (char& c : number)
        if (c == 'd' || c == 'D') c = 'e';
    return std::strtod(number.c_str(), nullptr);
}

int64_t round_half_even(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = 9.2e18;
    if (value >= limit) return std::numeric_limits<int64_t>::max();
    if (value <= -limit) return std::numeric_limits<int64_t>::min();
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1;
    return static_cast<int64_t>(rounded);
}

std::string to_upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return result;
}
