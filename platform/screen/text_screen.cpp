#include "platform/screen/text_screen.hpp"

#include <algorithm>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
std::vector<Cell>& active(TextScreen& s) { return s.pages[static_cast<size_t>(s.active_page)]; }

Cell cluster_cell(std::string_view cluster, uint8_t attr) {
    Cell cell;
    // Most cells hold one printable character as it is: no glyph to find, nothing to add.
    if (cluster.size() == 1 && cluster[0] >= 0x20 && cluster[0] < 0x7F) {
        cell.text[0] = cluster[0];
        cell.attr = attr;
        return cell;
    }
    if (plain_character(cluster)) {
        std::copy(cluster.begin(), cluster.end(), cell.text.begin());
        cell.size = static_cast<uint8_t>(cluster.size());
        cell.attr = attr;
        cell.width = cluster_columns(cluster) >= 2 ? CELL_WIDE : CELL_NARROW;
        return cell;
    }
    const std::string shown = shown_cluster(cluster);
    size_t keep = 0;
    while (keep < shown.size()) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(shown, keep, cp);
        if (len == 0 || keep + len > CELL_BYTES) break;
        keep += len;
    }
    std::copy_n(shown.data(), keep, cell.text.data());
    cell.size = static_cast<uint8_t>(keep);
    cell.attr = attr;
    cell.width = cluster_columns(cluster) >= 2 ? CELL_WIDE : CELL_NARROW;
    return cell;
}

// Writes one cell, blanking what is left of a wide character it covers half of.
void store(std::vector<Cell>& row_start, size_t at, const Cell& cell) {
    if (row_start[at].width == CELL_RIGHT_HALF && at % SCREEN_COLUMNS > 0) {
        Cell& left = row_start[at - 1];
        left = Cell(' ', left.attr);
    }
    if (row_start[at].width == CELL_WIDE && (at + 1) % SCREEN_COLUMNS > 0 && at + 1 < row_start.size()) {
        Cell& right = row_start[at + 1];
        right = Cell(' ', right.attr);
    }
    row_start[at] = cell;
}

void all_rows_written(TextScreen& s, size_t page) {
    s.row_writes[page].resize(static_cast<size_t>(s.rows));
    for (uint32_t& count : s.row_writes[page]) ++count;
}
}  // namespace

void screen_row_written(TextScreen& screen, int page, int row) {
    auto& counts = screen.row_writes[static_cast<size_t>(page & 1)];
    if (row >= 1 && static_cast<size_t>(row) <= counts.size()) ++counts[static_cast<size_t>(row - 1)];
}

void screen_init(TextScreen& screen, int16_t rows) {
    screen.rows = rows;
    for (auto& page : screen.pages) page.assign(static_cast<size_t>(rows) * SCREEN_COLUMNS, Cell{});
    for (size_t page = 0; page < 2; ++page) all_rows_written(screen, page);
    screen.cursor_row = 1;
    screen.cursor_column = 1;
}

void screen_set_rows(TextScreen& screen, int16_t rows) {
    const uint8_t attr = screen_attribute(screen);
    screen.rows = rows;
    for (auto& page : screen.pages) page.assign(static_cast<size_t>(rows) * SCREEN_COLUMNS, Cell(' ', attr));
    for (size_t page = 0; page < 2; ++page) all_rows_written(screen, page);
    screen.cursor_row = 1;
    screen.cursor_column = 1;
}

void screen_color(TextScreen& screen, int foreground, int background) {
    screen.foreground = static_cast<uint8_t>(foreground & 31);
    screen.background = static_cast<uint8_t>(background & 7);
}

void screen_foreground(TextScreen& screen, int foreground) {
    screen.foreground = static_cast<uint8_t>(foreground & 31);
}

uint8_t screen_attribute(const TextScreen& screen) {
    const uint8_t blink = screen.foreground >= 16 ? 0x80 : 0;
    return static_cast<uint8_t>(blink | (screen.background << 4) | (screen.foreground & 15));
}

void screen_locate(TextScreen& screen, int row, int column) {
    screen.cursor_row = static_cast<int16_t>(std::clamp(row, 1, static_cast<int>(screen.rows)));
    screen.cursor_column = static_cast<int16_t>(std::clamp(column, 1, static_cast<int>(SCREEN_COLUMNS)));
}

Cell::Cell(uint8_t code, uint8_t attribute) : attr(attribute) {
    if (code >= 0x20 && code < 0x7F) {
        text[0] = static_cast<char>(code);
        return;
    }
    char32_t cp = cp437_to_unicode(code);
    // Every glyph of the code page lies below U+10000; code 0 is a blank.
    if (cp < 0x80) {
        text[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        text[0] = static_cast<char>(0xC0 | (cp >> 6));
        text[1] = static_cast<char>(0x80 | (cp & 0x3F));
        size = 2;
    } else {
        text[0] = static_cast<char>(0xE0 | (cp >> 12));
        text[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (cp & 0x3F));
        size = 3;
    }
}

uint8_t Cell::code() const {
    if (size == 1) return static_cast<uint8_t>(text[0]);
    const std::string code = utf8_to_cp437(glyph());
    return code.size() == 1 ? static_cast<uint8_t>(code[0]) : '?';
}

namespace {
void put_cell(TextScreen& screen, const Cell& cell) {
    if (screen.cursor_column > SCREEN_COLUMNS) {
        screen.cursor_column = 1;
        ++screen.cursor_row;
    }
    if (cell.width == CELL_WIDE && screen.cursor_column == SCREEN_COLUMNS) {
        // No room for both halves: the last column stays blank and the character goes on below.
        put_cell(screen, Cell(' ', screen_attribute(screen)));
        put_cell(screen, cell);
        return;
    }
    if (screen.cursor_row < 1 || screen.cursor_row > screen.rows) return;
    auto& page = active(screen);
    const size_t at = static_cast<size_t>(screen.cursor_row - 1) * SCREEN_COLUMNS + (screen.cursor_column - 1);
    if (at < page.size()) {
        store(page, at, cell);
        if (cell.width == CELL_WIDE) {
            Cell right(' ', cell.attr);
            right.size = 0;
            right.width = CELL_RIGHT_HALF;
            store(page, at + 1, right);
        }
        screen_row_written(screen, screen.active_page, screen.cursor_row);
    }
    screen.cursor_column = static_cast<int16_t>(screen.cursor_column + (cell.width == CELL_WIDE ? 2 : 1));
}
}  // namespace

void screen_put_char(TextScreen& screen, uint8_t code) { put_cell(screen, Cell(code, screen_attribute(screen))); }

void screen_put_cluster(TextScreen& screen, std::string_view cluster) {
    put_cell(screen, cluster_cell(cluster, screen_attribute(screen)));
}

void screen_print(TextScreen& screen, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Nothing more can show once the cursor has left the page.
        if (screen.cursor_row > screen.rows ||
            (screen.cursor_row == screen.rows && screen.cursor_column > SCREEN_COLUMNS))
            return;
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F && (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            put_cell(screen, Cell(b, screen_attribute(screen)));
            ++i;
            continue;
        }
        const size_t len = grapheme_length(text, i);
        screen_put_cluster(screen, text.substr(i, len));
        i += len;
    }
}

void screen_clear(TextScreen& screen) {
    std::fill(active(screen).begin(), active(screen).end(), Cell(' ', screen_attribute(screen)));
    all_rows_written(screen, static_cast<size_t>(screen.active_page));
    screen.cursor_row = 1;
    screen.cursor_column = 1;
}

void screen_set_active_page(TextScreen& screen, int16_t page) { screen.active_page = page & 1; }
void screen_set_visible_page(TextScreen& screen, int16_t page) { screen.visible_page = page & 1; }

Cell screen_cell(const TextScreen& screen, int row, int column, int page) {
    const auto& cells = screen.pages[static_cast<size_t>(page < 0 ? screen.visible_page : page & 1)];
    if (row < 1 || row > screen.rows || column < 1 || column > SCREEN_COLUMNS) return Cell{};
    return cells[static_cast<size_t>(row - 1) * SCREEN_COLUMNS + (column - 1)];
}

std::string screen_row_text(const TextScreen& screen, int row, int page) {
    std::string text;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) text += screen_cell(screen, row, column, page).glyph();
    return text;
}

std::string screen_row_utf8(const TextScreen& screen, int row, int page) { return screen_row_text(screen, row, page); }

std::string screen_row_codes(const TextScreen& screen, int row, int page) {
    std::string codes;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column)
        codes += static_cast<char>(screen_cell(screen, row, column, page).code());
    return codes;
}
