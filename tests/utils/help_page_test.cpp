#include "utils/help_page.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/test_rig.hpp"
#include "tui/text.hpp"

namespace {
struct HelpPageTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc;empty"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.start();
        draw_help_page(*rig.app);
    }
    std::string row(int r) { return trim_right(rig.cells(r, 1, 80)); }
    uint8_t attr(int r, int column) { return screen_cell(rig.app->screen, r, column).attr; }
};
}  // namespace

TEST_F(HelpPageTest, TheHeaderIsARedRowWithTheWayOn) {
    const std::string header = rig.cells(4, 1, 80);
    EXPECT_EQ(header.substr(0, 8), " TUNEDEK");
    EXPECT_NE(header.find("(Press F10 for Info or H to exit Help)"), std::string::npos);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(attr(4, c) >> 4, 4) << c;
    const size_t f10 = header.find("F10");
    EXPECT_EQ(attr(4, static_cast<int>(f10) + 1), 0x4E);  // yellow on red
    EXPECT_EQ(attr(4, static_cast<int>(f10) + 4), 0x47);
}

TEST_F(HelpPageTest, TheKeyTableStandsInItsColumns) {
    const std::pair<int, const char*> rows[] = {
        {5, " TRACK CONTROL:           DISPLAY/REPEAT/MISC:        DEVICE CONTROL:"},
        {6, " P,ENTER..Play Current    T........Cycle Time Display Q,ALT-X.Quit Program"},
        {7, " 0 to 9..*Play (2 digits) R........Cycle Repeat Mode  X.......Eject/Close Tray"},
        {8, " +/-......Next/Prev Track A/B......Set A/B Repeat     [/]/=...Volume Dn/Up/Mute"},
        {9, " SPACE....Pause, Resume   I........Toggle Intro       </>/~...Select/Reset Unit"},
        {10, " S,PERIOD.Stop            F/V......Toggle Full/Video  Drives: D E"},
        {11, " CURSOR..*Track Search    E/DEL/?.*Edit/Delete/Print  This CD's IDNUM: 218267"},
        {13, " MODES: (TAB or M to cycle mode)    PROGRAMMING: (G to toggle PlayList)"},
        {14, " F1/F2....PlayList/Track Titles     CURSOR.....*Move the yellow marker"},
        {15, " F3/F4....Paged Lyrics/Karaoke      0 to 9.....*Insert step (2-digit track num)"},
        {16, " F5/F6....Large Track/CD Title      DEL/BCKSPC..Delete Current/Previous step"},
        {17, " F7/F8....Frequency Bars/Scope      J/C.........Jumble/Clear, Use All tracks"},
        {18, " F9.......Configuration             L/W.........Load/Write(save) PlayList"},
        {19, " F11......Catalog (\\=type,INS=Sort) K...........Look up disc titles online"},
        {20, " F12/U....Utility Help              Note: Keys marked with `*' change with mode"},
    };
    for (const auto& [r, want] : rows) EXPECT_EQ(row(r), want) << r;
}

TEST_F(HelpPageTest, ThePageIsBlueWithKeysInYellowAndTheDrivesAndIdnumHighlighted) {
    for (int r = 5; r <= 20; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(attr(r, c) >> 4, 1) << r << "," << c;
    EXPECT_EQ(attr(6, 2), 0x1E);   // P
    EXPECT_EQ(attr(6, 11), 0x17);  // Play Current
    EXPECT_EQ(attr(5, 2), 0x1F);   // TRACK CONTROL
    EXPECT_EQ(attr(10, 63), 0x1E);  // D
    EXPECT_EQ(attr(11, 72), 0x1E);  // the IDNUM
}

TEST(UtilityHelpScreen, ListsTheUtilityKeysUnderItsTitle) {
    TestRig rig{"empty"};
    rig.start();
    utility_help_screen(*rig.app);
    EXPECT_EQ(trim_right(rig.cells(9, 1, 80)), " ALT-C..Calculator  |  ALT-E..Edit Font  |  ALT-M..Load Messages");
    EXPECT_EQ(trim_right(rig.cells(12, 1, 80)),
              " !/@ ...Rename files with specified {name} / {000000} to {idnum} for current CD");
    EXPECT_EQ(trim_right(rig.cells(20, 1, 80)), " Z .....Set Event");
    EXPECT_EQ(screen_cell(rig.app->screen, 9, 2).attr, 0x07);
    bool cyan = false;
    for (int c = 1; c <= 60; ++c) cyan = cyan || (rig.cells(6, c, 1) != " " && screen_cell(rig.app->screen, 6, c).attr == 3);
    EXPECT_TRUE(cyan);
}
