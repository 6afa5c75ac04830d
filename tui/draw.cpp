#include "tui/draw.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/big_font.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "tui/unifont.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
bool on_screen(const TextScreen& screen, int row) { return row >= 1 && row <= screen.rows; }

int16_t centred_column(std::string_view text) { return static_cast<int16_t>(41 - text_columns(text) / 2); }

// Large-font output is clipped to the screen: a glyph that reaches past column 80 or below
// the last row must not spill onto the next row the way ordinary printing does. The font's
// cells are code-page-437 codes.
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
    for (char code : text.substr(skip, room)) screen_put_char(screen, static_cast<uint8_t>(code));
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

// What one character of the text is drawn with: glyph k of the font, Unifont's glyph in block
// cells, or, when neither has it, a blank as wide as the font's space.
struct Glyph {
    int k = 0;  // 0: Unifont's glyph, or a blank when it has none
    int width = 0;
    UnifontGlyph unifont;  // turned into cells only when drawn: most of a long text never is
};

// A glyph and where its character begins in the text.
struct Piece {
    size_t at;
    bool space;
    Glyph glyph;
};

int font_last_glyph(const BigFont& font) {
    return std::min({static_cast<int>(font.count), static_cast<int>(font.width.size()) - 1,
                     static_cast<int>(font.start.size()) - 1});
}

Glyph font_glyph(const BigFont& font, int k) { return {k, font.width[static_cast<size_t>(k)], {}}; }

Glyph blank_glyph(const BigFont& font) { return {0, font_last_glyph(font) >= 1 ? font.width[1] : 0, {}}; }

// The font's glyph of a character, by its code page 437 code; 0 when the font lacks it.
int font_glyph_of(const BigFont& font, std::string_view utf8) {
    const std::string code = utf8_to_cp437(utf8);
    if (code.size() != 1 || (code == "?" && utf8 != "?")) return 0;
    const int k = static_cast<unsigned char>(code[0]) - 31;
    return k >= 1 && k <= font_last_glyph(font) ? k : 0;
}

std::string utf8_of(char32_t code) {
    std::string out;
    append_utf8(out, code);
    return out;
}

// The font's glyph of a letter's base letter (è as e, ő as o; the ligatures and ß of code page
// 437 by their first letter); 0 for none.
int base_glyph_of(const BigFont& font, char32_t code) {
    const std::string utf8 = utf8_of(code);
    const std::string cp437 = utf8_to_cp437(utf8);
    if (cp437.size() == 1 && cp437 != "?") {
        const unsigned char base = base_letter(static_cast<uint8_t>(cp437[0]));
        if (base != 0) return font_glyph_of(font, std::string(1, static_cast<char>(base)));
    }
    utf8proc_int32_t parts[8];
    int boundary = 0;
    const utf8proc_ssize_t n =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code), parts, 8, UTF8PROC_DECOMPOSE, &boundary);
    if (n < 2 || parts[0] >= 0x80) return 0;
    return font_glyph_of(font, utf8_of(static_cast<char32_t>(parts[0])));
}

bool is_mark(char32_t code) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
}

Glyph unifont_piece(const BigFont& font, const UnifontGlyph& glyph) {
    return {0, glyph.width == 16 ? 2 * font.height : font.height + 1, glyph};
}

// The glyphs of one grapheme cluster (already composed): the font's own glyph; else the
// font's glyph of its base letter, so that a title in a Latin script keeps the font's style
// throughout; else Unifont's, with a mark that does not compose laid over its letter, as Unifont
// draws marks to be; else a blank.
void add_cluster(const BigFont& font, std::vector<Piece>& pieces, size_t at, bool space, std::vector<char32_t> codes) {
    // Joiners and variation selectors shape their neighbours and have no look of their own (the
    // boxes Unifont shows them as are for fonts that list them).
    std::erase_if(codes, [](char32_t code) {
        return utf8proc_get_property(static_cast<utf8proc_int32_t>(code))->ignorable;
    });
    if (codes.empty()) return;
    int k = font_glyph_of(font, utf8_of(codes[0]));
    if (k == 0) k = base_glyph_of(font, codes[0]);
    if (k > 0) {
        pieces.push_back({at, space, font_glyph(font, k)});
        return;
    }
    if (font.unifont != nullptr && font.height >= 1) {
        UnifontGlyph base = unifont_glyph(*font.unifont, codes[0]);
        if (base.width > 0) {
            std::vector<UnifontGlyph> glyphs{base};
            for (size_t i = 1; i < codes.size(); ++i) {
                const UnifontGlyph more = unifont_glyph(*font.unifont, codes[i]);
                if (more.width == 0) continue;
                UnifontGlyph& last = glyphs.back();
                if (is_mark(codes[i]) && more.width <= last.width) {
                    const int shift = (last.width - more.width) / 2;
                    for (size_t r = 0; r < UNIFONT_ROWS; ++r)
                        last.rows[r] |= static_cast<uint16_t>(more.rows[r] >> shift);
                } else if (!is_mark(codes[i])) {
                    glyphs.push_back(more);
                }
            }
            for (const UnifontGlyph& glyph : glyphs) pieces.push_back({at, false, unifont_piece(font, glyph)});
            return;
        }
    }
    pieces.push_back({at, space, blank_glyph(font)});
}

// The text's characters, one grapheme cluster each (composed first, so a letter typed with a
// combining accent finds its accented glyph); a byte that is not UTF-8 stands for U+FFFD.
std::vector<Piece> pieces_of(const BigFont& font, std::string_view text) {
    std::vector<Piece> pieces;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_int32_t state = 0, previous = -1;
    size_t cluster_at = 0;
    std::vector<char32_t> codes;
    auto flush = [&](size_t end) {
        if (codes.empty()) return;
        std::string cluster(text.substr(cluster_at, end - cluster_at));
        if (codes.size() > 1 && cluster.find('\0') == std::string::npos && is_valid_utf8(cluster)) {
            if (utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(cluster.c_str()))) {
                cluster = reinterpret_cast<const char*>(composed);
                std::free(composed);
                codes.clear();
                for (utf8proc_ssize_t i = 0; i < static_cast<utf8proc_ssize_t>(cluster.size());) {
                    utf8proc_int32_t code = 0;
                    const utf8proc_ssize_t n =
                        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(cluster.data()) + i,
                                         static_cast<utf8proc_ssize_t>(cluster.size()) - i, &code);
                    if (n <= 0) break;
                    codes.push_back(static_cast<char32_t>(code));
                    i += n;
                }
            }
        }
        add_cluster(font, pieces, cluster_at, cluster == " ", codes);
        codes.clear();
    };
    for (utf8proc_ssize_t i = 0; i < size;) {
        utf8proc_int32_t code = 0;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &code);
        const bool valid = n > 0;
        if (!valid) {
            n = 1;
            code = 0xFFFD;
        }
        if (!valid || previous < 0 || utf8proc_grapheme_break_stateful(previous, code, &state)) {
            flush(static_cast<size_t>(i));
            cluster_at = static_cast<size_t>(i);
            state = 0;
        }
        codes.push_back(static_cast<char32_t>(code));
        // A stand-in never joins what follows.
        previous = valid ? code : -1;
        i += n;
    }
    flush(text.size());
    return pieces;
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
    const std::vector<Piece> pieces = pieces_of(font, text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Glyph& glyph = pieces[i].glyph;
        const int width = glyph.width;
        int end = pen.column;
        if (pieces[i].space && bottom_edge > height) {
            end = pen.column + width;
            for (size_t j = i + 1; j < pieces.size() && !pieces[j].space; ++j) end += pieces[j].glyph.width;
            if (right_edge <= end && !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
                return;
        }
        if (end > right_edge) continue;
        if (pen.column + width - 1 > right_edge &&
            !line_break(screen, font, pen, start_column, right_edge, bottom_edge, drawn_rows))
            return;
        const uint8_t foreground = screen.foreground;
        if (pieces[i].at < lit) screen_foreground(screen, lit_colour);
        const std::string blank(static_cast<size_t>(std::max(width, 0)), ' ');
        std::array<std::string, UNIFONT_ROWS> drawn;
        if (glyph.k == 0 && glyph.unifont.width > 0) drawn = unifont_cells(glyph.unifont, height, width);
        for (int r = 1; r <= drawn_rows; ++r) {
            std::string_view cells = blank;
            if (glyph.k > 0)
                cells = mid(font.rows[static_cast<size_t>(r)], font.start[static_cast<size_t>(glyph.k)], width);
            else if (glyph.unifont.width > 0 && r <= UNIFONT_ROWS)
                cells = drawn[static_cast<size_t>(r - 1)];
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
