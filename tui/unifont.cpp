#include "tui/unifont.hpp"

#include <algorithm>

#include "platform/system/files.hpp"

namespace {
// Unifont 15 is some 4 MB of text; room for growth, but not for whatever else is at the path.
constexpr size_t UNIFONT_FILE_LIMIT = size_t{24} << 20;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line into the table; false when it is not a glyph line.
bool read_line(UnifontTable& table, std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon > 6) return false;
    uint32_t code = 0;
    for (size_t i = 0; i < colon; ++i) {
        const int d = hex_digit(line[i]);
        if (d < 0) return false;
        code = code * 16 + static_cast<uint32_t>(d);
    }
    std::string_view bits = line.substr(colon + 1);
    if (!bits.empty() && bits.back() == '\r') bits.remove_suffix(1);
    if (code > 0xFFFF || (bits.size() != 32 && bits.size() != 64)) return false;
    // The file is in code order; a line out of order would break the search, so it is left out.
    if (!table.codes.empty() && code <= table.codes.back()) return false;
    const size_t start = table.dots.size();
    for (size_t i = 0; i < bits.size(); i += 2) {
        const int high = hex_digit(bits[i]), low = hex_digit(bits[i + 1]);
        if (high < 0 || low < 0) {
            table.dots.resize(start);
            return false;
        }
        table.dots.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    table.codes.push_back(code);
    table.first.push_back(static_cast<uint32_t>(start));
    return true;
}

void read_file_once(UnifontTable& table) {
    if (table.read) return;
    table.read = true;
    std::string bytes, problem;
    // A missing or unreadable font leaves big text as it is without it.
    if (!read_file_bytes(table.path, UNIFONT_FILE_LIMIT, bytes, problem)) return;
    read_unifont_hex(table, bytes);
}
}  // namespace

void read_unifont_hex(UnifontTable& table, std::string_view hex) {
    table.codes.clear();
    table.first.clear();
    table.dots.clear();
    table.codes.reserve(hex.size() / 40);
    table.first.reserve(hex.size() / 40);
    table.dots.reserve(hex.size() / 2);
    size_t begin = 0;
    while (begin < hex.size()) {
        size_t end = hex.find('\n', begin);
        if (end == std::string_view::npos) end = hex.size();
        read_line(table, hex.substr(begin, end - begin));
        begin = end + 1;
    }
    table.dots.shrink_to_fit();
}

UnifontGlyph unifont_glyph(UnifontTable& table, char32_t code) {
    read_file_once(table);
    UnifontGlyph glyph;
    const auto at = std::lower_bound(table.codes.begin(), table.codes.end(), code);
    if (at == table.codes.end() || *at != code) return glyph;
    const size_t k = static_cast<size_t>(at - table.codes.begin());
    const size_t begin = table.first[k];
    const size_t end = k + 1 < table.first.size() ? table.first[k + 1] : table.dots.size();
    const size_t bytes_per_row = (end - begin) / UNIFONT_ROWS;
    glyph.width = static_cast<int>(bytes_per_row * 8);
    for (size_t r = 0; r < UNIFONT_ROWS; ++r) {
        const uint8_t* row = &table.dots[begin + r * bytes_per_row];
        glyph.rows[r] =
            bytes_per_row == 2 ? static_cast<uint16_t>(row[0] << 8 | row[1]) : static_cast<uint16_t>(row[0] << 8);
    }
    return glyph;
}

std::array<std::string, UNIFONT_ROWS> unifont_cells(const UnifontGlyph& glyph, int height, int columns) {
    constexpr char FULL = '\xDB', LOWER = '\xDC', UPPER = '\xDF';
    std::array<std::string, UNIFONT_ROWS> cells;
    height = std::clamp(height, 0, static_cast<int>(UNIFONT_ROWS));
    const int dot_rows = 2 * height, dot_columns = std::max(columns - 1, 0);
    // Whether any dot of the glyph lies in the stretch of it that target dot (y, x) covers.
    auto on = [&](int y, int x) {
        const int r0 = y * UNIFONT_ROWS / dot_rows, r1 = std::max(r0 + 1, (y + 1) * UNIFONT_ROWS / dot_rows);
        const int c0 = x * glyph.width / dot_columns, c1 = std::max(c0 + 1, (x + 1) * glyph.width / dot_columns);
        const uint16_t mask = static_cast<uint16_t>((0xFFFFu >> c0) & ~(0xFFFFu >> c1));
        for (int r = r0; r < r1; ++r)
            if (glyph.rows[static_cast<size_t>(r)] & mask) return true;
        return false;
    };
    for (int row = 0; row < height; ++row) {
        std::string& line = cells[static_cast<size_t>(row)];
        line.assign(static_cast<size_t>(std::max(columns, 0)), ' ');
        if (glyph.width == 0) continue;
        for (int x = 0; x < dot_columns; ++x) {
            const bool top = on(2 * row, x), bottom = on(2 * row + 1, x);
            line[static_cast<size_t>(x)] = top && bottom ? FULL : top ? UPPER : bottom ? LOWER : ' ';
        }
    }
    return cells;
}
