#include "utils/about_page.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/test_rig.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"

namespace {
struct AboutPageTest : ::testing::Test {
    TestRig rig{"empty"};
    void SetUp() override {
        rig.start();
        rig.app->player.display_mode = MODE_ABOUT;
        rig.app->player.shown_mode = -1;
        about_screen(*rig.app, "1.30 - Dec 21/96");
    }
    uint8_t attr(int r, int column) { return screen_cell(rig.app->screen, r, column).attr; }
};
}  // namespace

TEST_F(AboutPageTest, ShowsTheNameLargeTheVersionAndTheWayOn) {
    TextScreen want;
    screen_init(want, 25);
    screen_color(want, 11, 1);
    big_text(want, rig.app->font, 5, 4, 0, 0, "TUNEDEK");
    for (int c = 4; c < 50; ++c) EXPECT_EQ(rig.cells(6, c, 1)[0], static_cast<char>(screen_cell(want, 6, c).code())) << c;
    EXPECT_EQ(attr(6, 5) & 0x0F, 11);
    EXPECT_EQ(rig.cells(7, 50, 25), "Version: 1.30 - Dec 21/96");
    EXPECT_EQ(attr(7, 50), 0x17);
    EXPECT_EQ(attr(7, 60), 0x1F);
    EXPECT_EQ(attr(5, 50), 0x1E);
    const std::string footer = "** Press function key for another mode, or H for Help **";
    EXPECT_EQ(trim_right(rig.cells(20, 1, 80)), std::string(41 - footer.size() / 2 - 1, ' ') + footer);
    for (int r = 4; r <= 20; ++r) EXPECT_EQ(attr(r, 80) >> 4, 1) << r;
}

TEST_F(AboutPageTest, IsDrawnOnlyWhenTheModeIsNew) {
    rig.app->player.shown_mode = MODE_ABOUT;
    screen_color(rig.app->screen, 7, 0);
    print_at(rig.app->screen, 12, 10, "X");
    about_screen(*rig.app, "1.30 - Dec 21/96");
    EXPECT_EQ(rig.cells(12, 10, 1), "X");
}
