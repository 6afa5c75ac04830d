#include "tui/draw.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/big_font.hpp"
#include "platform/screen/text_screen.hpp"

namespace {
bool on_screen(const TextScreen& screen, int row) { return row >= 1 && row <= screen.rows; }

int16_t centred_column(std::string_view text) { return static_cast<int16_t>(41 - static_cast<int>(text.size() / 2)); }

// Large-font output is clipped to the screen: a glyph that reaches past column 80 or below
// the last row must not spill onto the next row the way ordinary printing does.
void put_clipped(TextScreen& screen, int row, int column, std::string_view text) {
    if (!on_screen(screen, row) || column > SCREEN_COLUMNS) return;
    size_t skip = 0;
    if (column < 1) {
        skip = static_cast<size_t>(1 - column);
        if (skip >= text.size()) return;
        column = 1;
    }
    const size_t room = static_cast<size_t>(SCREEN_COLUMNS - column + 1);
    screen_locate(screen, row, column);
    screen_print(screen, text.substr(skip, room));
}

// BASIC's MID$: the part of `text` from 1-based `start`, at most `length` characters.
std::string_view mid(std::string_view text, int start, int length) {
    if (start < 1 || length <= 0 || static_cast<size_t>(start) > text.size()) return {};
    return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

struct Pen {
    int row;
    int column;
};

// The glyph of a character, 0 for one the font does not hold.
int glyph_index(const BigFont& font, unsigned char ch) {
    const int k = ch - 31;
    const int last = std::min({static_cast<int>(font.count), static_cast<int>(font.width.size()) - 1,
                               static_cast<int>(font.start.size()) - 1});
    return k >= 1 && k <= last ? k : 0;
}

int glyph_width(const BigFont& font, int k) { return k > 0 ? font.width[static_cast<size_t>(k)] : 0; }

// Clears the rest of the pen's line and moves to the next; false when that line would reach
// below the bottom of the box, which ends the drawing.
bool line_break(TextScreen& screen, const BigFont& font, Pen& pen, int start_column, int right, int bottom,
                int drawn_rows) {
    if (pen.column <= 79 && right - pen.column >= 1) {
        const std::string blanks(static_cast<size_t>(right - pen.column), ' ');
        for (int r = 1; r <= drawn_rows; ++r) put_clipped(screen, pen.row + r - 1, pen.column, blanks);
    }
    pen.row += font.height;
    pen.column = start_column;
    return pen.row + font.height - 1 <= bottom;
}
}  // namespace

void print_at(TextScreen& screen, int16_t row, int16_t& column, std::string_view text) {
    if (column == 0) column = centred_column(text);
    if (!on_screen(screen, row)) return;
    screen_locate(screen, row, column);
    screen_print(screen, text);
}

void print_at(TextScreen& screen, int16_t row, int column, std::string_view text) {
    int16_t resolved = static_cast<int16_t>(column);
    print_at(screen, row, resolved, text);
}

void print_markup(TextScreen& screen, int16_t& row, int16_t& column, std::string_view text) {
    if (column == 0) column = centred_column(text);
    bool visible = true;
    if (row > 0) {
        visible = on_screen(screen, row);
        if (visible) screen_locate(screen, row, column);
    }
    size_t run_start = 0;
    auto flush = [&](size_t end) {
        if (visible && end > run_start) screen_print(screen, text.substr(run_start, end - run_start));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '@' && c != '#' && c != '$' && c != '%' && c != '&' && c != '!') continue;
        flush(i);
        run_start = i + 1;
        switch (c) {
            case '@':
                screen_foreground(screen, 14);
                break;
            case '#':
                screen_foreground(screen, 7);
                break;
            case '$':
                screen_foreground(screen, 15);
                break;
            case '%':
                screen_color(screen, screen.foreground, 4);
                break;
            case '&':
                screen_color(screen, 15, 1);
                break;
            case '!':
                ++row;
                visible = on_screen(screen, row);
                if (visible) screen_locate(screen, row, column);
                break;
        }
    }
    flush(text.size());
}

void print_markup(TextScreen& screen, int row, int column, std::string_view text) {
    int16_t r = static_cast<int16_t>(row), c = static_cast<int16_t>(column);
    print_markup(screen, r, c, text);
}

namespace {
void draw_big_text(TextScreen& screen, const BigFont& font, int16_t row, int16_t& column, int16_t& right,
                   int16_t& bottom, std::string_view text, size_t lit, int lit_colour) {
    const int height = font.height;
    const int drawn_rows = std::min(column < 0 ? 4 : height, static_cast<int>(MAX_FONT_HEIGHT));
    column = static_cast<int16_t>(std::abs(column));
    if (right < column) right = 80;
    if (bottom == 0) bottom = static_cast<int16_t>(row + height);
    // A font without rows would never leave its first line.
    if (height < 1) return;

    Pen pen{row, column};
    const int start_column = column, right_edge = right, bottom_edge = bottom;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const int k = glyph_index(font, ch);
        if (k == 0) continue;
        const int width = glyph_width(font, k);
        int end = pen.column;
        if (ch == ' ' && bottom_edge > height) {
            end = pen.column + width;
            for (size_t j = i + 1; j < text.size() && text[j] != ' '; ++j)
                end += glyph_width(font, glyph_index(font, static_cast<unsigned char>(text[j])));
            if (right_edge <= end && !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
                return;
        }
        if (end > right_edge) continue;
        if (pen.column + width - 1 > right_edge &&
            !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
            return;
        const int glyph_start = font.start[static_cast<size_t>(k)];
        const uint8_t foreground = screen.foreground;
        if (i < lit) screen_foreground(screen, lit_colour);
        for (int r = 1; r <= drawn_rows; ++r)
            put_clipped(screen, pen.row + r - 1, pen.column,
                        mid(font.rows[static_cast<size_t>(r)], glyph_start, width));
        screen_foreground(screen, foreground);
        pen.column += width;
    }
    if (bottom_edge < 0) return;
    while (line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows)) {
    }
}
}  // namespace

void big_text(TextScreen& screen, const BigFont& font, int16_t row, int16_t& column, int16_t& right, int16_t& bottom,
              std::string_view text) {
    draw_big_text(screen, font, row, column, right, bottom, text, 0, 0);
}

void big_text_lit(TextScreen& screen, const BigFont& font, int16_t row, int column, int right, int bottom,
                  std::string_view text, size_t lit, int lit_colour) {
    int16_t c = static_cast<int16_t>(column), r = static_cast<int16_t>(right), b = static_cast<int16_t>(bottom);
    draw_big_text(screen, font, row, c, r, b, text, lit, lit_colour);
}

void big_text(TextScreen& screen, const BigFont& font, int16_t row, int column, int right, int bottom,
              std::string_view text) {
    int16_t c = static_cast<int16_t>(column), r = static_cast<int16_t>(right), b = static_cast<int16_t>(bottom);
    big_text(screen, font, row, c, r, b, text);
}
