#include "font_export/conversion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
const std::string B = "\xDB";  // a set dot, and the full block

// A glyph of `size` rows whose every dot is set.
CharacterSet solid(int size) {
    CharacterSet set;
    set.size = size;
    for (auto& row : set.rows['#']) row = 0xFF;
    return set;
}
}  // namespace

TEST(Conversion, PixelRowsAreEightCharactersLeftmostDotFirst) {
    CharacterSet set;
    set.size = 8;
    set.rows['x'][0] = 0x81;
    set.rows['x'][7] = 0x40;
    const GlyphRows rows = pixel_rows(set, 'x');
    EXPECT_EQ(rows[1], B + "      " + B);
    EXPECT_EQ(rows[8], " " + B + "      ");
    EXPECT_EQ(rows[2], "        ");
    EXPECT_EQ(rows[9], "");  // beyond the font size
}

TEST(Conversion, NormalSetTakesTheDotRowsFromTheFirstOneOn) {
    const CharacterSet set = solid(8);
    const GlyphRows rows = convert_glyph(pixel_rows(set, '#'), 8, SET_NORMAL, 3);
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)].size(), 8u) << r;
    EXPECT_EQ(rows[7], "");
    // Rows before the first and a first row of 0 give empty rows, not a crash.
    EXPECT_EQ(convert_glyph(pixel_rows(set, '#'), 8, SET_NORMAL, 0)[1], "");
    EXPECT_EQ(convert_glyph(pixel_rows(set, '#'), 8, SET_NORMAL, -1000)[16], "");
    EXPECT_EQ(convert_glyph(pixel_rows(set, '#'), 8, SET_NORMAL, 99)[1], "");
}

TEST(Conversion, HalfBlocksPairTheDotRowsAndAnEvenStartOnSixteenLeavesTheLastLowerRowBlank) {
    CharacterSet set = solid(16);
    set.rows['#'][0] = 0xF0;  // row 1: left half only
    set.rows['#'][1] = 0x0F;  // row 2: right half only
    GlyphRows rows = convert_glyph(pixel_rows(set, '#'), 16, SET_HALF_BLOCK, 1);
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)].size(), 8u) << r;
    EXPECT_EQ(rows[1], "\xDF\xDF\xDF\xDF\xDC\xDC\xDC\xDC");
    EXPECT_EQ(rows[8], std::string(8, '\xDB'));
    EXPECT_EQ(rows[9], "");
    rows = convert_glyph(pixel_rows(set, '#'), 16, SET_HALF_BLOCK, 2);
    EXPECT_EQ(rows[8], std::string(8, '\xDF'));  // rows 16 and 17; 17 lies beyond the font
    EXPECT_EQ(rows[9], "");
}

TEST(Conversion, TheTunedekSetMakesOneQuarterBlockOfEachTwoByTwoDots) {
    // Each 2 x 2 cell value v: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
    const unsigned char want[16] = {32, 189, 208, 223, 183, 221, 216, 214, 209, 215, 222, 213, 220, 212, 211, 219};
    for (int v = 0; v < 16; ++v) {
        CharacterSet set;
        set.size = 8;
        set.rows['q'][0] = static_cast<uint8_t>((v & 1 ? 0x80 : 0) | (v & 2 ? 0x40 : 0));
        set.rows['q'][1] = static_cast<uint8_t>((v & 4 ? 0x80 : 0) | (v & 8 ? 0x40 : 0));
        const GlyphRows rows = convert_glyph(pixel_rows(set, 'q'), 8, SET_TUNEDEK, 1);
        EXPECT_EQ(static_cast<unsigned char>(rows[1][0]), want[v]) << v;
        EXPECT_EQ(rows[1].substr(1), "   ") << v;
    }
    const GlyphRows rows = convert_glyph(pixel_rows(solid(8), '#'), 8, SET_TUNEDEK, 1);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], std::string(4, '\xDB')) << r;
    EXPECT_EQ(rows[5], "");
}
