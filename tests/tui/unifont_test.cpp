/*
 * Checks the reading of Unifont's hex format, the lookup of single glyphs and their drawing with
 * half-block characters. read_unifont_hex fills a table from text, and unifont_glyph looks a code
 * up in it, trying to read the table's file first if `read` is not yet set. unifont_cells scales a
 * glyph's 16 rows of dots to a given number of text cells.
 */
#include "tui/unifont.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/audio_fixtures.hpp"

namespace {
std::string rows_of(uint16_t top, uint16_t rest) {
    std::string hex;
    for (int r = 0; r < UNIFONT_ROWS; ++r) {
        char row[8];
        // A narrow glyph has 8 dots a row, kept in the high byte of the 16-bit row, so only that
        // byte is written: FF00 becomes "FF". Sixteen rows make the 32 digits of a narrow line.
        std::snprintf(row, sizeof row, "%02X", (r == 0 ? top : rest) >> 8);
        hex += row;
    }
    return hex;
}
}  // namespace

TEST(ReadUnifontHex, TakesGlyphLinesAndPassesOverEveryOtherForm) {
    UnifontTable table;
    const std::string narrow = "0041:" + rows_of(0xFF00, 0x1800) + "\n";
    // 64 digits are four to a row, which makes the glyph 16 dots wide. This line also ends in a
    // carriage return, which must not count as a digit.
    const std::string wide = "6771:" + std::string(64, 'F') + "\r\n";
    read_unifont_hex(table, "# a comment\n" + narrow +
                                "0042:123\n"  // too short
                                "0043:" +
                                std::string(32, 'G') + "\n" +                   // not hex
                                "10000:" + std::string(32, 'F') + "\n" +        // past the BMP
                                "0040:" + std::string(32, 'F') + "\n" + wide +  // out of order
                                ":" + std::string(32, 'F') + "\nxyz");
    table.read = true;  // the table was given, no file is looked for
    // 0040 comes after 0041 in the input and is dropped, so `codes` stays in ascending order; the
    // wide glyph after it is still taken.
    EXPECT_EQ(table.codes, (std::vector<char32_t>{0x41, 0x6771}));
    const UnifontGlyph a = unifont_glyph(table, 0x41);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.rows[0], 0xFF00);
    EXPECT_EQ(a.rows[15], 0x1800);
    const UnifontGlyph east = unifont_glyph(table, 0x6771);
    EXPECT_EQ(east.width, 16);
    EXPECT_EQ(east.rows[7], 0xFFFF);
    // Width 0 means "no glyph". 6770 sits just below a code that is present and FFFF lies past the
    // last one, so a lookup that returned the nearest entry would fail.
    for (const char32_t missing : {0x40u, 0x42u, 0x43u, 0x6770u, 0xFFFFu})
        EXPECT_EQ(unifont_glyph(table, missing).width, 0);
}

TEST(UnifontGlyph, AMissingFileLeavesTheTableEmptyAndIsLookedForOnce) {
    TempFolder dir;
    UnifontTable table;
    table.path = dir.file("unifont.hex");
    EXPECT_EQ(unifont_glyph(table, 'A').width, 0);
    EXPECT_TRUE(table.read);
    // The file appears only after the first lookup. `read` was set although nothing was found, so
    // the table stays empty.
    dir.write("unifont.hex", "0041:" + std::string(32, 'F') + "\n");
    EXPECT_EQ(unifont_glyph(table, 'A').width, 0);
}

TEST(UnifontCells, EveryDotShowsInTheHalfOfTheCellItFallsIn) {
    // A single dot at row 7, column 7 of a 16 × 16 glyph, and the two corners of an 8 × 16 one.
    UnifontGlyph dot{16, {}};
    dot.rows[7] = 0x0100;
    UnifontGlyph corners{8, {}};
    // Bit 15 is the leftmost dot: F000 lights dots 0 to 3 and 0F00 dots 4 to 7.
    for (int r = 0; r < 4; ++r) corners.rows[static_cast<size_t>(r)] = 0xF000;
    for (int r = 12; r < 16; ++r) corners.rows[static_cast<size_t>(r)] = 0x0F00;
    struct Case {
        UnifontGlyph glyph;
        int height, columns;
        std::vector<std::string> want;
    };
    // Two cells are four half-cells high, each covering four glyph rows. Row 7 falls in the
    // second, the lower half of the first cell (DC); rows 0 to 3 fill an upper half (DF). At
    // height 16 a dot row fills a whole cell (DB).
    const Case cases[] = {
        {dot, 2, 4, {" \xDC  ", "    "}},
        {corners, 2, 3, {"\xDF  ", " \xDC "}},
        // Taller than Unifont: each dot of the glyph covers several dots of the cells.
        {corners, 16, 3, {"\xDB  ", "\xDB  ", "\xDB  ", "\xDB  ", "   "}},
        {UnifontGlyph{}, 2, 3, {"   ", "   "}},
    };
    for (const Case& c : cases) {
        const auto cells = unifont_cells(c.glyph, c.height, c.columns);
        // Goes by the expected rows, because the tall case lists only the first five of its
        // sixteen.
        for (size_t r = 0; r < c.want.size(); ++r) EXPECT_EQ(cells[r], c.want[r]) << c.height << " row " << r;
    }
}
