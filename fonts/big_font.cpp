#include "fonts/big_font.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "fonts/built_in_font.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "tui/error_trap.hpp"
#include "tui/text.hpp"

namespace {

const std::string DEFAULT_FONT_FILE = "TUNEDEK.FNT";
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Reads the field that begins at `pos` and moves `pos` past the comma that ends it (to npos at the
// end of the line, where any further field is empty). Leading blanks are skipped; a quoted field
// runs to the next quote and may hold blanks and commas; any other field runs to the next comma
// and loses its trailing blanks.
std::string read_field(std::string_view line, size_t& pos) {
    if (pos > line.size()) return {};
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string field;
    if (pos < line.size() && line[pos] == '"') {
        const size_t close = line.find('"', pos + 1);
        field = line.substr(pos + 1, close == std::string_view::npos ? std::string_view::npos : close - pos - 1);
        pos = close == std::string_view::npos ? close : close + 1;
    } else {
        const size_t comma = line.find(',', pos);
        field = line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        while (!field.empty() && field.back() == ' ') field.pop_back();
        pos = comma;
    }
    if (pos != std::string_view::npos) {
        pos = line.find(',', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    return field;
}

// A comment line begins with ";" outside quotes; a quoted row that begins with ";" is still a row,
// so a saved glyph whose row begins with ";" reads back as it was.
bool is_comment(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && line[first] == ';';
}

bool is_utf8_sequence(std::string_view text, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xE0 && second < 0xA0) return false;  // overlong
    if (lead == 0xF0 && second < 0x90) return false;  // overlong
    if (lead == 0xF4 && second > 0x8F) return false;  // beyond U+10FFFF
    return true;
}

// A font typed in a UTF-8 editor: every byte above 127 belongs to a valid UTF-8 sequence.
// Code page 437 block characters (219, 220, 223) are lead bytes that never form one.
bool is_utf8_font(const std::vector<std::string>& lines) {
    bool non_ascii = false;
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size();) {
            if (static_cast<unsigned char>(line[i]) < 0x80) {
                ++i;
                continue;
            }
            size_t length = 0;
            if (!is_utf8_sequence(line, i, length)) return false;
            non_ascii = true;
            i += length;
        }
    }
    return non_ascii;
}

int16_t header_number(const std::string& field, int16_t limit) {
    const double value = numeric_value(field);
    if (!(value > 0 && value < limit + 1.0)) throw TrapError(ERR_ILLEGAL_CALL, 0, "font size");
    const auto number = static_cast<int16_t>(round_half_even(value));
    if (number < 1 || number > limit) throw TrapError(ERR_ILLEGAL_CALL, 0, "font size");
    return number;
}

// Reads the glyph rows of `font` (height and count already set) from lines[next] on.
template <typename Lines>
void read_glyphs(BigFont& font, const Lines& lines, size_t next) {
    int32_t s = 1;
    for (int16_t k = 1; k <= font.count; ++k) {
        size_t w = 0;
        for (int16_t r = 1; r <= font.height; ++r) {
            while (next < lines.size() && is_comment(lines[next])) ++next;
            if (next >= lines.size()) throw TrapError(ERR_INPUT_PAST_END, 0, "font file ends early");
            size_t pos = 0;
            std::string row = read_field(lines[next++], pos);
            if (r == 1) w = row.size();
            row.resize(w, ' ');
            font.rows[r] += row;
        }
        // Starts and widths are 16-bit: a glyph row text longer than that cannot be drawn.
        if (s + static_cast<int64_t>(w) > std::numeric_limits<int16_t>::max())
            throw TrapError(ERR_ILLEGAL_CALL, 0, "font too wide");
        font.start[k] = static_cast<int16_t>(s);
        font.width[k] = static_cast<int16_t>(w);
        s += static_cast<int32_t>(w);
    }
}

// Font names are matched case-insensitively, as on the system the files come from.
std::string font_path(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return find_file("", name);
    return find_file(name.substr(0, slash + 1), name.substr(slash + 1));
}

// Row r of glyph k; padded when an edited row text is shorter than the glyph's columns.
std::string glyph_row(const BigFont& font, int16_t r, int16_t k) {
    const std::string& text = font.rows[r];
    const auto begin = static_cast<size_t>(font.start[k] > 0 ? font.start[k] - 1 : 0);
    const auto width = static_cast<size_t>(font.width[k] > 0 ? font.width[k] : 0);
    std::string row = begin < text.size() ? text.substr(begin, width) : std::string();
    row.resize(width, ' ');
    return row;
}

}  // namespace

void load_big_font(BigFont& font, const std::string& name) {
    // The new font is built aside and replaces the old one only when the whole file was read,
    // so a failed load leaves the font that was there.
    BigFont loaded;
    loaded.unifont = font.unifont;
    if (name.empty()) {
        loaded.height = BUILT_IN_FONT_HEIGHT;
        loaded.count = BUILT_IN_FONT_COUNT;
        read_glyphs(loaded, BUILT_IN_FONT_LINES, 0);
        loaded.generation = font.generation + 1;
        font = std::move(loaded);
        return;
    }
    const std::string path = font_path(name);
    std::vector<std::string> lines = read_text_lines(path, SETUP_FILE_LIMIT);
    // An editor's byte-order mark stands before the header's digits; it is no part of them.
    if (!lines.empty() && lines[0].rfind(UTF8_BYTE_ORDER_MARK, 0) == 0) lines[0].erase(0, UTF8_BYTE_ORDER_MARK.size());
    // The glyphs' cells are code-page-437 codes; the commands are text, UTF-8 like any other.
    const bool utf8 = is_utf8_font(lines);
    const std::string header = lines.empty() ? "" : utf8 ? lines[0] : cp437_to_utf8(lines[0]);
    if (utf8)
        for (auto& line : lines) line = utf8_to_cp437(line);
    try {
        if (lines.empty()) throw TrapError(ERR_INPUT_PAST_END, 0, "font file is empty");
        size_t pos = 0;
        const std::string height = read_field(header, pos);
        const std::string count = read_field(header, pos);
        loaded.normal_command = read_field(header, pos);
        loaded.alt_command = read_field(header, pos);
        loaded.height = header_number(height, MAX_FONT_HEIGHT);
        loaded.count = header_number(count, MAX_FONT_GLYPHS);
        read_glyphs(loaded, lines, 1);
    } catch (const TrapError& error) {
        // The report says which file it was.
        throw TrapError(error.number, error.location, path + ": " + error.what());
    }
    loaded.from_file = true;
    loaded.path = path;
    loaded.generation = font.generation + 1;
    font = std::move(loaded);
}

void save_big_font(const BigFont& font, const std::string& name) {
    const int16_t height = std::min(font.height, MAX_FONT_HEIGHT);
    const int16_t count = std::min(font.count, MAX_FONT_GLYPHS);
    // Written in UTF-8, as every file the program writes: a UTF-8 editor shows the blocks, and
    // no glyph (not even a control code's) can split a line.
    std::vector<std::string> lines;
    lines.push_back(number_text(height) + "," + number_text(count) + "," + font.normal_command + "," + font.alt_command);
    for (int16_t k = 1; k <= count; ++k) {
        lines.push_back(";ASCII" + number_text(k));
        for (int16_t r = 1; r <= height; ++r) lines.push_back("\"" + cp437_to_utf8(glyph_row(font, r, k)) + "\"");
    }
    write_text_lines(font_path(name.empty() ? DEFAULT_FONT_FILE : name), lines);
}
