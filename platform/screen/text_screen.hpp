#pragma once
// The text screen the player draws on: two pages of 80-column cells, each a code-page-437
// byte and a DOS attribute, with one current colour pair and one cursor, as a PC's text
// mode has them. Nothing here talks to a terminal; a ScreenDevice shows the visible page.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int16_t SCREEN_COLUMNS = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;  // bit 7 blink, bits 4-6 background, bits 0-3 foreground
    bool operator==(const Cell&) const = default;
};

enum CursorShape : uint8_t { CURSOR_LINE = 0, CURSOR_BLOCK = 1 };

struct TextScreen {
    int16_t rows = 25;
    std::array<std::vector<Cell>, 2> pages;
    // By page and row, how many times the row was written: a renderer compares again only the
    // rows whose count moved since it last looked. Whatever writes a page's cells counts here.
    std::array<std::vector<uint32_t>, 2> row_writes;
    int16_t active_page = 0;
    int16_t visible_page = 0;
    int16_t cursor_row = 1;  // 1-based, on the active page
    int16_t cursor_column = 1;
    bool cursor_visible = false;
    CursorShape cursor_shape = CURSOR_LINE;
    uint8_t foreground = 7;  // 0..15, 16..31 blinking
    uint8_t background = 0;  // 0..7
};

void screen_init(TextScreen& screen, int16_t rows);
// Changes the row count; both pages are cleared, as a mode switch does.
void screen_set_rows(TextScreen& screen, int16_t rows);
void screen_color(TextScreen& screen, int foreground, int background);
void screen_foreground(TextScreen& screen, int foreground);
uint8_t screen_attribute(const TextScreen& screen);
void screen_locate(TextScreen& screen, int row, int column);
// Prints code-page-437 bytes at the cursor in the current colours; a row that runs past
// column 80 goes on at column 1 of the next row, and nothing is written below the last row.
void screen_print(TextScreen& screen, std::string_view text);
void screen_put_char(TextScreen& screen, uint8_t ch);
// Clears the active page in the current colours and homes the cursor.
void screen_clear(TextScreen& screen);
void screen_set_active_page(TextScreen& screen, int16_t page);
void screen_set_visible_page(TextScreen& screen, int16_t page);
// Counts a write of `row` (1-based) of `page`, for code that writes cells directly.
void screen_row_written(TextScreen& screen, int page, int row);

// Reading back, for drawing code that saves and restores, and for tests.
Cell screen_cell(const TextScreen& screen, int row, int column, int page = -1);  // -1: visible
// The code-page-437 bytes of one row of the visible page (or of `page`).
std::string screen_row_text(const TextScreen& screen, int row, int page = -1);
// The same row converted to UTF-8, for messages and test failures.
std::string screen_row_utf8(const TextScreen& screen, int row, int page = -1);
