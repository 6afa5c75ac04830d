/*
 * Checks the font that load_big_font gives for an empty name: its size, the column of each glyph,
 * and rules for the drawings themselves. The rows hold code page 437 bytes, so shapes are either
 * converted to UTF-8 for comparison with readable text or checked byte by byte. glyph_row does the
 * cutting for the tests that look at shapes.
 */
#include "fonts/built_in_font.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fonts/big_font.hpp"
#include "platform/system/cp437.hpp"

namespace {

BigFont built_in() {
    BigFont font;
    load_big_font(font, "");
    return font;
}

// Glyph 1 is code 32, so 'A' is glyph 65 - 31 = 34. ch must lie between 32 and 126, the codes this
// font has.
std::string glyph_row(const BigFont& font, char ch, int r) {
    const int k = ch - 31;
    return font.rows[r].substr(font.start[k] - 1, font.width[k]);
}

}  // namespace

TEST(BuiltInFont, HasFiveRowsAndTheCodes32To126WithoutCommands) {
    const BigFont font = built_in();
    EXPECT_EQ(font.height, 5);
    EXPECT_EQ(font.count, 95);
    EXPECT_EQ(font.normal_command, "");
    EXPECT_EQ(font.alt_command, "");
    for (int r = 6; r <= MAX_FONT_HEIGHT; ++r) EXPECT_EQ(font.rows[r], "") << r;
}

TEST(BuiltInFont, GlyphWidthsAreTheListedOnesSideBySide) {
    const int16_t widths[95] = {3, 2, 4, 6, 6, 6, 6, 3, 4, 4, 6, 6, 3, 6, 2, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                                6, 6, 4, 3, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 6, 6, 5, 6, 6, 6,
                                6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 6, 3, 6, 6, 4, 5, 5, 5, 5, 5, 5, 5,
                                5, 3, 4, 5, 3, 6, 5, 5, 5, 5, 5, 5, 4, 5, 6, 6, 6, 5, 5, 4, 2, 4, 5};
    const BigFont font = built_in();
    int16_t column = 1;
    for (int k = 1; k <= 95; ++k) {
        EXPECT_EQ(font.width[k], widths[k - 1]) << "code " << k + 31;
        EXPECT_EQ(font.start[k], column) << "code " << k + 31;
        column = static_cast<int16_t>(column + widths[k - 1]);
    }
    // After the loop column is one past the last glyph, so column - 1 is the full width. Every row
    // must have it, or substr would cut a glyph short in that row.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(font.rows[r].size(), static_cast<size_t>(column - 1)) << r;
}

TEST(BuiltInFont, ZeroAndCapitalAAreTheDocumentedShapes) {
    const BigFont font = built_in();
    // The sixth column is the blank that separates a glyph from its neighbour, and the fifth row
    // is empty for both.
    const char* zero[5] = {"▄▀▀▀▄ ", "█ ▄▀█ ", "█▀  █ ", " ▀▀▀  ", "      "};
    const char* capital_a[5] = {"▄▀▀▀▄ ", "█▄▄▄█ ", "█   █ ", "▀   ▀ ", "      "};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(cp437_to_utf8(glyph_row(font, '0', r)), zero[r - 1]) << r;
        EXPECT_EQ(cp437_to_utf8(glyph_row(font, 'A', r)), capital_a[r - 1]) << r;
    }
}

TEST(BuiltInFont, IsDrawnInHalfBlocksWithABlankSpacingColumn) {
    const BigFont font = built_in();
    const std::set<char> allowed = {' ', '\xDB', '\xDC', '\xDF'};
    for (int k = 1; k <= 95; ++k) {
        for (int r = 1; r <= 5; ++r) {
            const std::string row = glyph_row(font, static_cast<char>(k + 31), r);
            for (char c : row) EXPECT_TRUE(allowed.count(c)) << "code " << k + 31 << " row " << r;
            // back() needs at least one column; the narrowest glyph in the width list has two. The
            // blank at the end keeps neighbouring letters apart, since glyphs are joined without a
            // gap.
            EXPECT_EQ(row.back(), ' ') << "code " << k + 31 << " row " << r;
        }
    }
}

// The status panel shows only the top four rows, and capitals stand on the same line as digits.
TEST(BuiltInFont, DigitsAndCapitalsLeaveTheFifthRowBlank) {
    const BigFont font = built_in();
    const std::string tall = "0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The expected row is as many blanks as the glyph is wide, so a row of the wrong length fails
    // as well as a drawn one.
    for (char ch : tall)
        EXPECT_EQ(glyph_row(font, ch, 5), std::string(static_cast<size_t>(font.width[ch - 31]), ' ')) << ch;
}

TEST(BuiltInFont, EveryVisibleCharacterHasItsOwnShape) {
    const BigFont font = built_in();
    std::set<std::string> shapes;
    // Starts after the blank, the one character that is allowed to be empty.
    for (char ch = '!'; ch <= '~'; ++ch) {
        std::string shape;
        // The bar marks the end of each row, so glyphs of different widths cannot run together
        // into the same text.
        for (int r = 1; r <= 5; ++r) shape += glyph_row(font, ch, r) + "|";
        EXPECT_NE(shape.find_first_not_of(" |"), std::string::npos) << ch << " is blank";
        // insert reports false when the same shape is already in the set, which catches a glyph
        // copied from another code.
        EXPECT_TRUE(shapes.insert(shape).second) << ch << " looks like another character";
    }
}
