#pragma once
// The text screen the player draws on: two pages of 80-column cells, each a grapheme cluster
// and a DOS attribute, with one current colour pair and one cursor, as a PC's text mode has
// them. A wide character takes two cells. Nothing here talks to a terminal; a ScreenDevice
// shows the visible page.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr int16_t SCREEN_COLUMNS = 80;

// The UTF-8 a cell holds; a longer cluster is cut at a character (the file keeps it whole).
constexpr size_t CELL_BYTES = 21;

enum CellWidth : uint8_t { CELL_RIGHT_HALF = 0, CELL_NARROW = 1, CELL_WIDE = 2 };

struct Cell {
    // The cluster as the terminal is sent it: valid UTF-8 with no control byte in it.
    std::array<char, CELL_BYTES> text{' '};
    uint8_t size = 1;
    uint8_t attr = 7;  // bit 7 blink, bits 4-6 background, bits 0-3 foreground
    uint8_t width = CELL_NARROW;

    Cell() = default;
    // The glyph of a code-page-437 code, as the screens draw boxes, blocks and arrows.
    explicit Cell(uint8_t code, uint8_t attribute = 7);
    std::string_view glyph() const { return {text.data(), size}; }
    // The code-page-437 code of the glyph, '?' when the code page has none.
    uint8_t code() const;
    // Compared as three words: the renderer compares every cell of each row written.
    bool operator==(const Cell& other) const {
        const auto* a = reinterpret_cast<const unsigned char*>(this);
        const auto* b = reinterpret_cast<const unsigned char*>(&other);
        for (size_t k = 0; k < sizeof(Cell); k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y) return false;
        }
        return true;
    }
};
static_assert(sizeof(Cell) == 24, "a cell is three words with no padding");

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
// Prints UTF-8 text at the cursor in the current colours, a cluster per cell (two for a wide
// one); a row that runs past column 80 goes on at column 1 of the next row, and nothing is
// written below the last row. A control code shows as its glyph, an invalid byte as U+FFFD.
void screen_print(TextScreen& screen, std::string_view text);
// One grapheme cluster at the cursor.
void screen_put_cluster(TextScreen& screen, std::string_view cluster);
// The glyph of a code-page-437 code at the cursor.
void screen_put_char(TextScreen& screen, uint8_t code);
// Clears the active page in the current colours and homes the cursor.
void screen_clear(TextScreen& screen);
void screen_set_active_page(TextScreen& screen, int16_t page);
void screen_set_visible_page(TextScreen& screen, int16_t page);
// Counts a write of `row` (1-based) of `page`, for code that writes cells directly.
void screen_row_written(TextScreen& screen, int page, int row);

// Reading back, for drawing code that saves and restores, and for tests.
Cell screen_cell(const TextScreen& screen, int row, int column, int page = -1);  // -1: visible
// The UTF-8 of one row of the visible page (or of `page`), each wide character once.
std::string screen_row_text(const TextScreen& screen, int row, int page = -1);
std::string screen_row_utf8(const TextScreen& screen, int row, int page = -1);
// The code-page-437 codes of one row, a cell each ('?' for a glyph the code page lacks).
std::string screen_row_codes(const TextScreen& screen, int row, int page = -1);
