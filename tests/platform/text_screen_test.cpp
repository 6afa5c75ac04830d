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
