#include "tui/work_area.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/player_state.hpp"
#include "core/screen_layout.hpp"
#include "fonts/big_font.hpp"
#include "platform/screen/text_screen.hpp"

namespace {
// "A" is two columns wide and two rows high: AA over aa.
BigFont font_with_a() {
    BigFont font;
    font.height = 2;
    font.count = 'A' - 31;
    for (int16_t k = 1; k <= font.count; ++k) font.start[static_cast<size_t>(k)] = 1;
    font.width['A' - 31] = 2;
    font.rows[1] = "AA";
    font.rows[2] = "aa";
    return font;
}

struct WorkAreaTest : ::testing::Test {
    TextScreen screen;
    ScreenLayout layout;
    PlayerState player;
    BigFont font = font_with_a();
    void SetUp() override {
        screen_init(screen, 25);
        for (auto& cell : screen.pages[0]) cell = Cell{'x', 0x07};
        layout.work_top = 4;
        layout.work_rows = 17;
        player.redraw = false;
        player.shown_mode = 3;
        player.drawn_top = 12;
    }
};
}  // namespace

TEST_F(WorkAreaTest, BlanksTheWorkAreaInTheCurrentColoursAndMarksARedraw) {
    screen_color(screen, 12, 1);
    clear_work_area(screen, layout, font, player, "");
    EXPECT_EQ(screen_row_codes(screen, 3), std::string(80, 'x'));
    for (int row = 4; row <= 20; ++row) {
        EXPECT_EQ(screen_row_codes(screen, row), BLANK_LINE) << row;
        EXPECT_EQ(screen_cell(screen, row, 80).attr, 0x1C) << row;
    }
    EXPECT_EQ(screen_row_codes(screen, 21), std::string(80, 'x'));
    EXPECT_TRUE(player.redraw);
    EXPECT_EQ(player.shown_mode, -1);
    EXPECT_EQ(player.drawn_top, -1);
    EXPECT_EQ(screen.foreground, 7);
    EXPECT_EQ(screen.background, 1);
}

TEST_F(WorkAreaTest, DrawsTheTitleLargeInCyanAtRowFiveColumnTwo) {
    clear_work_area(screen, layout, font, player, "AA");
    EXPECT_EQ(screen_row_codes(screen, 5).substr(0, 6), " AAAA ");
    EXPECT_EQ(screen_row_codes(screen, 6).substr(0, 6), " aaaa ");
    EXPECT_EQ(screen_cell(screen, 5, 2), (Cell{'A', 0x03}));
    EXPECT_EQ(screen_cell(screen, 6, 79), (Cell{' ', 0x03}));  // the title's line is cleared in cyan
    EXPECT_EQ(screen_cell(screen, 7, 2), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.foreground, 7);
}

TEST_F(WorkAreaTest, AWorkAreaReachingTheBottomRowStopsThere) {
    layout.work_rows = 22;  // panel hidden
    clear_work_area(screen, layout, font, player, "");
    EXPECT_EQ(screen_row_codes(screen, 25), BLANK_LINE);
    EXPECT_EQ(screen_row_codes(screen, 1), std::string(80, 'x'));
}
