#include "platform/screen/text_screen.hpp"

#include <algorithm>

#include "platform/system/cp437.hpp"

namespace {
std::vector<Cell>& active(TextScreen& s) { return s.pages[static_cast<size_t>(s.active_page)]; }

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
    for (auto& page : screen.pages) page.assign(static_cast<size_t>(rows) * SCREEN_COLUMNS, Cell{' ', attr});
    for (size_t page = 0; page < 2; ++page) all_rows_written(screen, page);
    screen.cursor_row = 1;
    screen.cursor_column = 1;
}

void screen_color(TextScreen& screen, int foreground, int background) {
    screen.foreground = static_cast<uint8_t>(foreground & 31);
    screen.background = static_cast<uint8_t>(background & 7);
}

void screen_foreground(TextScreen& screen, int foreground) { screen.foreground = static_cast<uint8_t>(foreground & 31); }

uint8_t screen_attribute(const TextScreen& screen) {
    const uint8_t blink = screen.foreground >= 16 ? 0x80 : 0;
    return static_cast<uint8_t>(blink | (screen.background << 4) | (screen.foreground & 15));
}

void screen_locate(TextScreen& screen, int row, int column) {
    screen.cursor_row = static_cast<int16_t>(std::clamp(row, 1, static_cast<int>(screen.rows)));
    screen.cursor_column = static_cast<int16_t>(std::clamp(column, 1, static_cast<int>(SCREEN_COLUMNS)));
}

void screen_put_char(TextScreen& screen, uint8_t ch) {
    if (screen.cursor_column > SCREEN_COLUMNS) {
        screen.cursor_column = 1;
        ++screen.cursor_row;
    }
    if (screen.cursor_row < 1 || screen.cursor_row > screen.rows) return;
    auto& page = active(screen);
    const size_t at = static_cast<size_t>(screen.cursor_row - 1) * SCREEN_COLUMNS + (screen.cursor_column - 1);
    if (at < page.size()) {
        page[at] = Cell{ch, screen_attribute(screen)};
        screen_row_written(screen, screen.active_page, screen.cursor_row);
    }
    ++screen.cursor_column;
}

void screen_print(TextScreen& screen, std::string_view text) {
    for (char c : text) screen_put_char(screen, static_cast<uint8_t>(c));
}

void screen_clear(TextScreen& screen) {
    std::fill(active(screen).begin(), active(screen).end(), Cell{' ', screen_attribute(screen)});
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
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) text += static_cast<char>(screen_cell(screen, row, column, page).ch);
    return text;
}

std::string screen_row_utf8(const TextScreen& screen, int row, int page) {
    return cp437_to_utf8(screen_row_text(screen, row, page));
}
