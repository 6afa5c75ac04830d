#include "font_export/conversion.hpp"

namespace {
constexpr char SET_DOT = static_cast<char>(219);
constexpr char HALF_BLOCKS[] = {' ', static_cast<char>(223), static_cast<char>(220), static_cast<char>(219)};
// By cell value: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
constexpr unsigned char QUARTER_SET[16] = {32,  189, 208, 223, 183, 221, 216, 214,
                                           209, 215, 222, 213, 220, 212, 211, 219};

bool dot(const GlyphRows& pixels, int size, int row, int column) {
    if (row < 1 || row > size || row > MAX_OUTPUT_ROWS) return false;
    const std::string& text = pixels[static_cast<size_t>(row)];
    return static_cast<size_t>(column) <= text.size() && text[static_cast<size_t>(column - 1)] == SET_DOT;
}
}  // namespace

GlyphRows pixel_rows(const CharacterSet& set, int code) {
    GlyphRows rows;
    if (code < 0 || code > 255) return rows;
    for (int r = 1; r <= set.size && r <= MAX_DOT_ROWS; ++r) {
        const uint8_t bits = set.rows[static_cast<size_t>(code)][static_cast<size_t>(r - 1)];
        for (int c = 0; c < 8; ++c) rows[static_cast<size_t>(r)] += bits & (0x80 >> c) ? SET_DOT : ' ';
    }
    return rows;
}

GlyphRows convert_glyph(const GlyphRows& pixels, int size, char set_kind, int first_row) {
    GlyphRows out;
    const int step = set_kind == SET_NORMAL ? 1 : 2;
    int row = 1;
    for (int r = first_row; r <= size && row <= MAX_OUTPUT_ROWS; r += step, ++row) {
        std::string& text = out[static_cast<size_t>(row)];
        if (set_kind == SET_NORMAL) {
            if (r >= 1) text = pixels[static_cast<size_t>(r)];
        } else if (set_kind == SET_HALF_BLOCK) {
            for (int c = 1; c <= 8; ++c) text += HALF_BLOCKS[dot(pixels, size, r, c) + 2 * dot(pixels, size, r + 1, c)];
        } else {
            for (int c = 1; c <= 8; c += 2) {
                const int value = dot(pixels, size, r, c) + 2 * dot(pixels, size, r, c + 1) +
                                  4 * dot(pixels, size, r + 1, c) + 8 * dot(pixels, size, r + 1, c + 1);
                text += static_cast<char>(QUARTER_SET[value]);
            }
        }
    }
    return out;
}
