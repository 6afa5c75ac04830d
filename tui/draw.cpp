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

// What a character is drawn with: glyph k of the font, or, when the font lacks the character,
// a blank as wide as the font's space.
struct Glyph {
    int k;  // 0: a blank
    int width;
};

int font_last_glyph(const BigFont& font) {
    return std::min({static_cast<int>(font.count), static_cast<int>(font.width.size()) - 1,
                     static_cast<int>(font.start.size()) - 1});
}

// A letter the font lacks is drawn with its base letter, so a title keeps every letter.
Glyph glyph_of(const BigFont& font, unsigned char ch) {
    const int last = font_last_glyph(font);
    int k = ch - 31;
    if (k < 1 || k > last) {
        const unsigned char base = base_letter(ch);
        k = base != 0 ? base - 31 : 0;
        if (k > last) k = 0;
    }
    if (k > 0) return {k, font.width[static_cast<size_t>(k)]};
    return {0, last >= 1 ? font.width[1] : 0};
}
}  // namespace

uint8_t base_letter(uint8_t code) {
    // Code page 437 from 128 (ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑ): the accented letters and
    // the ligatures by their first letter; 0 for the signs between them.
    static constexpr char UPPER_HALF[] = "CueaaaaceeeiiiAAEaAooouuyOU\0\0\0\0faiounN";
    if (code < 128) return 0;
    if (code == 225) return 's';  // sharp s
    const size_t i = code - 128;
    return i < sizeof UPPER_HALF - 1 ? static_cast<uint8_t>(UPPER_HALF[i]) : 0;
}

namespace {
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
        const Glyph glyph = glyph_of(font, ch);
        const int width = glyph.width;
        int end = pen.column;
        if (ch == ' ' && bottom_edge > height) {
            end = pen.column + width;
            for (size_t j = i + 1; j < text.size() && text[j] != ' '; ++j)
                end += glyph_of(font, static_cast<unsigned char>(text[j])).width;
            if (right_edge <= end && !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
                return;
        }
        if (end > right_edge) continue;
        if (pen.column + width - 1 > right_edge &&
            !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
            return;
        const uint8_t foreground = screen.foreground;
        if (i < lit) screen_foreground(screen, lit_colour);
        const std::string blank(static_cast<size_t>(std::max(width, 0)), ' ');
        for (int r = 1; r <= drawn_rows; ++r) {
            const std::string_view cells =
                glyph.k > 0 ? mid(font.rows[static_cast<size_t>(r)], font.start[static_cast<size_t>(glyph.k)], width)
                            : std::string_view(blank);
            put_clipped(screen, pen.row + r - 1, pen.column, cells);
        }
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
