#include "platform/screen/text_screen.hpp"

#include <gtest/gtest.h>

TEST(TextScreen, PrintWrapsAtColumn80AndStopsAtTheLastRow) {
    TextScreen screen;
    screen_init(screen, 25);
    screen_color(screen, 14, 1);
    screen_locate(screen, 25, 79);
    screen_print(screen, "abcd");
    EXPECT_EQ(screen_cell(screen, 25, 79).code(), 'a');
    EXPECT_EQ(screen_cell(screen, 25, 80).code(), 'b');
    EXPECT_EQ(screen_cell(screen, 25, 80).attr, 0x1E);
    EXPECT_EQ(screen_cell(screen, 1, 1).code(), ' ');  // nothing wrapped to the top
}

TEST(TextScreen, BlinkingForegroundSetsTheBlinkBit) {
    TextScreen screen;
    screen_init(screen, 25);
    screen_color(screen, 30, 0);
    EXPECT_EQ(screen_attribute(screen), 0x8E);
}

TEST(TextScreen, PagesAreSeparate) {
    TextScreen screen;
    screen_init(screen, 25);
    screen_set_active_page(screen, 1);
    screen_locate(screen, 1, 1);
    screen_print(screen, "X");
    EXPECT_EQ(screen_cell(screen, 1, 1).code(), ' ');  // page 0 is visible
    EXPECT_EQ(screen_cell(screen, 1, 1, 1).code(), 'X');
}

TEST(TextScreen, AWideCharacterTakesTwoCellsAndAWriteOverHalfOfItBlanksTheOtherHalf) {
    struct Case {
        const char* what;
        int column;       // where the second text goes over "ab東京cd" at column 1
        std::string text;
        std::string row;  // the first 8 columns afterwards
    };
    const Case cases[] = {
        {"over the left half", 3, "x", "abx \u4EACcd"},
        {"over the right half", 4, "x", "ab x\u4EACcd"},
        {"a wide one across two", 4, "\u65E5", "ab \u65E5 cd"},
        {"narrow over wide exactly", 3, "xy", "abxy\u4EACcd"},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        screen_init(screen, 25);
        screen_locate(screen, 2, 1);
        screen_print(screen, "ab\u6771\u4EACcd");
        screen_locate(screen, 2, c.column);
        screen_print(screen, c.text);
        std::string shown;
        for (int column = 1; column <= 8; ++column) {
            const Cell cell = screen_cell(screen, 2, column);
            shown += cell.width == CELL_RIGHT_HALF ? "" : std::string(cell.glyph());
            // No right half is left without its left half.
            if (cell.width == CELL_RIGHT_HALF) {
                EXPECT_EQ(screen_cell(screen, 2, column - 1).width, CELL_WIDE) << c.what;
            }
        }
        EXPECT_EQ(shown, c.row) << c.what;
    }
}

TEST(TextScreen, ACharacterWithItsMarksIsOneCellAndAWideOneAtTheLastColumnGoesOnBelow) {
    TextScreen screen;
    screen_init(screen, 25);
    screen_locate(screen, 3, 78);
    screen_print(screen, "e\u0301\u0302x\u6771");
    EXPECT_EQ(screen_cell(screen, 3, 78).glyph(), "e\u0301\u0302");
    EXPECT_EQ(screen_cell(screen, 3, 79).glyph(), "x");
    EXPECT_EQ(screen_cell(screen, 3, 80).glyph(), " ");
    EXPECT_EQ(screen_cell(screen, 4, 1).glyph(), "\u6771");
    EXPECT_EQ(screen_cell(screen, 4, 1).width, CELL_WIDE);
    EXPECT_EQ(screen.cursor_column, 3);
    EXPECT_EQ(screen_row_text(screen, 4).substr(0, 4), "\u6771 ");
}

TEST(TextScreen, PathologicalTextFillsOnlyThePageAndKeepsEachCellSmall) {
    TextScreen screen;
    screen_init(screen, 25);
    std::string emoji, marks = "a", joiners;
    for (int k = 0; k < 10000; ++k) emoji += "\U0001F600";
    for (int k = 0; k < 5000; ++k) marks += "\u0301";
    for (int k = 0; k < 3000; ++k) joiners += "\u200D";
    screen_print(screen, emoji);
    EXPECT_EQ(screen_cell(screen, 25, 79).glyph(), "\U0001F600");
    screen_locate(screen, 1, 1);
    screen_print(screen, marks + "b");
    EXPECT_EQ(screen_cell(screen, 1, 1).glyph().substr(0, 3), "a\u0301");
    EXPECT_LE(screen_cell(screen, 1, 1).glyph().size(), CELL_BYTES);
    EXPECT_EQ(screen_cell(screen, 1, 2).glyph(), "b");
    screen_locate(screen, 2, 1);
    screen_print(screen, joiners + "c");
    EXPECT_EQ(screen_cell(screen, 2, 1).glyph(), "\u00A0\u200D\u200D\u200D\u200D\u200D\u200D");
    EXPECT_EQ(screen_cell(screen, 2, 2).glyph(), "c");
}
