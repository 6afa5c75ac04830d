#include "player/mouse_click.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "player/dispatch.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "support/test_rig.hpp"
#include "tui/input.hpp"

namespace {
std::string ext(int code) { return extended_key(code); }

struct MouseTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.input.has_mouse = true;
        rig.start();
        rig.pass();
    }
    App& app() { return *rig.app; }
    PlayerState& p() { return rig.app->player; }
    int16_t status() { return cd_status_flags(app().dev.drives, p().drive); }
    // The pointer and joystick part of a pass on its own: the key it leaves, not yet dispatched.
    std::string pointer(int row, int column, int16_t buttons = MOUSE_LEFT) {
        rig.input.mouse_readings = {{static_cast<int16_t>(row), static_cast<int16_t>(column), buttons}};
        rig.input.mouse_state = {static_cast<int16_t>(row), static_cast<int16_t>(column), 0};
        p().key.clear();
        read_pointer_input(app());
        return p().key;
    }
    // A click and the rest of its pass: the key it gave is dispatched.
    void click(int row, int column, int16_t buttons = MOUSE_LEFT) {
        pointer(row, column, buttons);
        if (p().key.size() == 1) dispatch_key(app());
        if (p().key.size() == 2) dispatch_extended_key(app());
        rig.pass();
    }
    void mode(int m) {
        set_display_mode(app(), m);
        rig.pass();
    }
    void bar(int16_t b) {
        p().bar_mode = b;
        draw_frame(app());
    }
    std::string cells(int row, int column, int length) { return rig.cells(row, column, length); }
};
}  // namespace

TEST(BarCodeKey, TheTransportBarByColumn) {
    const std::string codes = " -+|0123456789|@71|@73|@75S| |P@77|@81|@79|+-|IIIII|AB|RRRR|TTTT|XXXXX|[[=]]";
    const std::pair<int, std::string> cases[] = {
        {3, " "},      {4, "-"},      {5, "+"},      {6, "|"},      {7, "0"},      {16, "9"},     {17, "|"},
        {18, ext(71)}, {19, ext(71)}, {20, ext(71)}, {21, "|"},     {22, ext(73)}, {24, ext(73)}, {26, ext(75)},
        {27, ext(75)}, {28, ext(75)}, {29, "S"},     {30, "|"},     {31, " "},     {32, "|"},     {33, "P"},
        {34, ext(77)}, {36, ext(77)}, {37, "|"},     {38, ext(81)}, {40, ext(81)}, {42, ext(79)}, {44, ext(79)},
        {45, "|"},     {46, "+"},     {47, "-"},     {49, "I"},     {53, "I"},     {55, "A"},     {56, "B"},
        {58, "R"},     {63, "T"},     {68, "X"},     {74, "["},     {75, "["},     {76, "="},     {77, "]"},
        {78, "]"},     {79, ""},      {2, ""},       {0, ""},
    };
    for (const auto& [column, want] : cases) EXPECT_EQ(bar_code_key(codes, column), want) << column;
}

TEST(BarCodeKey, TheProgrammingBarByColumn) {
    const std::string codes = " -+|0123456789JC|@83|GGG|LLLL|WWWW|?????|EEEE|FFFF|HHHH|VVV|[[=]]|<<~>>|QQQQ";
    const std::pair<int, std::string> cases[] = {
        {17, "J"}, {18, "C"}, {19, "|"}, {20, ext(83)}, {22, ext(83)}, {24, "G"}, {28, "L"},
        {33, "W"}, {38, "?"}, {44, "E"}, {49, "F"},     {54, "H"},     {59, "V"}, {63, "["},
        {65, "="}, {69, "<"}, {71, "~"}, {73, ">"},     {75, "Q"},     {78, "Q"},
    };
    for (const auto& [column, want] : cases) EXPECT_EQ(bar_code_key(codes, column), want) << column;
}

TEST(BarCodeKey, AnAtSignWithoutTwoDigitsGivesNothing) {
    EXPECT_EQ(bar_code_key("ab@7", 5), "");
    EXPECT_EQ(bar_code_key("ab@x1", 5), "");
    EXPECT_EQ(bar_code_key("ab@07", 5), ext(7));
    EXPECT_EQ(bar_code_key("xyz", 4), "Y");  // keys are upper case like typed ones
}

TEST_F(MouseTest, ClickingThePlayCellOfTheTransportBarPlays) {
    bar(BAR_TRANSPORT);
    EXPECT_EQ(pointer(3, 33), "P");
    click(3, 33);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(p().selected_track, p().current_track);
    click(3, 29);  // the stop square
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
}

TEST_F(MouseTest, ASeparatorGivesTheBarKeyAndCyclesTheBar) {
    bar(BAR_TRANSPORT);
    EXPECT_EQ(pointer(3, 6), "|");
    click(3, 6);
    EXPECT_EQ(p().bar_mode, BAR_PROGRAM);
    EXPECT_EQ(cells(3, 75, 4), "QUIT");
    click(3, 19);  // programming bar: a separator
    EXPECT_EQ(p().bar_mode, BAR_LEVEL);
}

TEST_F(MouseTest, RightButtonCyclesTheBarOnRowThreeAndElsewhereGoesToTheNextMode) {
    EXPECT_EQ(pointer(3, 40, MOUSE_RIGHT), "|");
    click(3, 40, MOUSE_RIGHT);
    EXPECT_EQ(p().bar_mode, BAR_MODES);
    EXPECT_EQ(pointer(10, 40, MOUSE_RIGHT), "M");
    click(10, 40, MOUSE_RIGHT);
    EXPECT_EQ(p().display_mode, MODE_CD_INFO);
    EXPECT_EQ(pointer(1, 1, MOUSE_RIGHT), "M");
    EXPECT_EQ(pointer(10, 40, MOUSE_MIDDLE), ext(SCAN_SHIFT_TAB));
    click(10, 40, MOUSE_MIDDLE);
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
}

TEST_F(MouseTest, TheEndsOfRowThreeStepTheModeThroughAllEighteen) {
    pointer(3, 1);
    EXPECT_EQ(p().display_mode, MODE_HELP);
    pointer(3, 1);
    EXPECT_EQ(p().display_mode, MODE_UTILITY_HELP);
    mode(MODE_MIXER);
    pointer(3, 80);
    EXPECT_EQ(p().display_mode, MODE_HELP);
    pointer(3, 80);
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
    EXPECT_EQ(pointer(3, 79), "|");
    EXPECT_EQ(pointer(3, 2), "|");
}

TEST_F(MouseTest, TheTickerPausesAndTheLevelMeterIgnoresClicks) {
    click(3, 33);  // stopped: the pause key cues the first track and does not play
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    rig.input.keys.push_back("P");
    rig.pass();
    click(3, 33);
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
    bar(BAR_LEVEL);
    EXPECT_EQ(pointer(3, 33), "");
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
}

TEST_F(MouseTest, TheModeBarSelectsModesByColumn) {
    bar(BAR_MODES);
    const std::pair<int, int> cases[] = {{6, 1}, {7, 1}, {12, 1}, {13, 2}, {20, 3}, {67, 11}, {73, 12}, {78, 12}};
    for (const auto& [column, want] : cases) {
        EXPECT_EQ(pointer(3, column), "") << column;
        EXPECT_EQ(p().display_mode, want) << column;
    }
    EXPECT_EQ(pointer(3, 3), " ");
    EXPECT_EQ(pointer(3, 4), "-");
    EXPECT_EQ(pointer(3, 5), "+");
}

TEST_F(MouseTest, TheTopRows) {
    const std::tuple<int, int, std::string> cases[] = {
        {1, 1, "Q"}, {1, 73, "Z"}, {1, 80, "Z"}, {2, 1, "+"}, {2, 7, "+"}, {2, 73, "P"}, {2, 80, "P"},
    };
    for (const auto& [row, column, want] : cases) EXPECT_EQ(pointer(row, column), want) << row << "," << column;
    rig.input.keys.push_back("P");
    rig.pass();
    EXPECT_EQ(pointer(2, 75), ".");
    toggle_full_screen(app());
    EXPECT_EQ(pointer(1, 75), "H");
}

TEST_F(MouseTest, TheTopRowEjects) {
    click(1, 4);
    EXPECT_TRUE(app().disc.idnum.empty());
}

TEST_F(MouseTest, TheBottomRightCornerIsFullScreen) {
    EXPECT_EQ(pointer(25, 80), "F");
    EXPECT_EQ(pointer(25, 80, MOUSE_RIGHT), "F");
    toggle_full_screen(app());
    EXPECT_EQ(pointer(25, 80), "F");
}

TEST_F(MouseTest, ThePanelZones) {
    const int P = app().layout.panel_row;
    const std::tuple<int, int, std::string> cases[] = {
        {0, 1, "-"},  {0, 80, "+"}, {4, 6, "F"},  {4, 18, "F"}, {4, 27, "F"}, {4, 57, "F"}, {4, 58, "F"}, {4, 1, "G"},
        {1, 1, "G"},  {3, 5, "G"},  {1, 6, ""},   {2, 7, "-"},  {1, 11, "-"}, {1, 12, "+"}, {4, 17, "+"}, {1, 20, "T"},
        {2, 26, "T"}, {3, 20, "I"}, {4, 26, "I"}, {1, 27, ""},  {1, 28, "A"}, {4, 39, "A"}, {2, 40, "R"}, {2, 44, "R"},
        {3, 45, "B"}, {1, 56, "B"}, {1, 57, ""},  {1, 59, "F"}, {1, 60, ""},  {2, 71, "V"}, {2, 70, ""},  {3, 59, "="},
        {3, 64, "="}, {3, 65, "["}, {3, 66, "["}, {3, 67, "]"}, {3, 69, "]"}, {3, 70, "R"}, {3, 80, "R"}, {4, 59, "H"},
        {4, 64, "H"}, {4, 65, "M"}, {4, 79, "M"}, {2, 80, ""},
    };
    for (const auto& [r, column, want] : cases) EXPECT_EQ(pointer(P + r, column), want) << r << "," << column;
}

TEST_F(MouseTest, FullScreenHasNoPanelZones) {
    toggle_full_screen(app());
    rig.pass();
    EXPECT_EQ(pointer(app().layout.panel_row + 2, 42), "");
}

TEST_F(MouseTest, TheProgressBarPlaysFromTheTimeUnderThePointer) {
    click(app().layout.panel_row, 41);  // the middle of track 1's 18634 frames
    rig.pass();
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(p().position.track, 1);
    EXPECT_NEAR(p().position.disc_frames, p().track_start + 9317, 2);
}

TEST_F(MouseTest, HoveringOverTheProgressBarShowsItsTime) {
    rig.input.mouse_state = {app().layout.panel_row, 41, 0};
    read_pointer_input(app());
    EXPECT_EQ(cells(app().layout.panel_row, 75, 5), "02:04");  // 9317 frames
    rig.input.mouse_state = {app().layout.panel_row, 2, 0};
    read_pointer_input(app());
    EXPECT_EQ(cells(app().layout.panel_row, 75, 5), "00:00");
}

TEST_F(MouseTest, ClickingATrackCellPlaysIt) {
    // Track 5 is the fifth cell of the first line: columns 24..27 of rows 4 and 5.
    click(5, 25);
    rig.pass();
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(p().position.track, 5);
    EXPECT_EQ(p().selected_track, 5);
    click(4, 78);  // beyond the grid
    EXPECT_EQ(p().position.track, 5);
}

TEST_F(MouseTest, ClickingTheCuedTrackDoesNotStartIt) {
    click(4, 5);  // track 1, which the stopped drive reports already
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
}

TEST_F(MouseTest, PlayListCellsAreStepsAndColumnOneMovesTheMarker) {
    rig.use_playlist({7, 3, 9});
    mode(MODE_PLAYLIST);
    click(4, 10);  // step 2: track 3
    rig.pass();
    EXPECT_EQ(app().playlist.current_step, 2);
    EXPECT_EQ(p().position.track, 3);
    EXPECT_EQ(pointer(4, 1), ext(SCAN_LEFT));
    EXPECT_EQ(pointer(5, 1), ext(SCAN_RIGHT));
    click(4, 1);
    EXPECT_EQ(app().playlist.marker, 3);
    click(4, 30);  // step 6: beyond the list
    EXPECT_EQ(app().playlist.current_step, 2);
}

TEST_F(MouseTest, HoveringOverTheGridNamesTheTrack) {
    rig.input.mouse_state = {6, 9, 0};  // cell 17 does not exist on twelve tracks
    read_pointer_input(app());
    const int last = app().layout.work_top + app().layout.work_rows - 1;
    EXPECT_EQ(cells(last, 4, 70), std::string(70, ' '));
    rig.input.mouse_state = {4, 9, 0};  // cell 2
    read_pointer_input(app());
    const std::string want = "Track 2; " + app().disc.track_titles[2];
    EXPECT_EQ(cells(last, 4, static_cast<int>(want.size())), want);
}

TEST_F(MouseTest, TheTrackListPlaysOrInsertsTheLineClicked) {
    mode(MODE_CD_INFO);
    click(app().layout.work_top + 6, 5);  // the seventh line: track 7
    rig.pass();
    EXPECT_EQ(p().position.track, 7);
    EXPECT_EQ(p().selected_track, 7);
    rig.use_playlist({1});
    click(app().layout.work_top + 2, 8);
    EXPECT_EQ(app().playlist.step_count, 2);
    EXPECT_EQ(app().playlist.steps[2], 3);
    click(app().layout.work_top + 14, 8);  // no fifteenth track
    EXPECT_EQ(app().playlist.step_count, 2);
}

TEST_F(MouseTest, WorkAreaClicksSwapTheViewPairs) {
    const std::pair<int, int> cases[] = {{3, 4}, {4, 3}, {5, 6}, {6, 5}, {7, 8}, {8, 7}};
    for (const auto& [from, to] : cases) {
        mode(from);
        click(10, 40);
        EXPECT_EQ(p().display_mode, to) << from;
    }
}

TEST_F(MouseTest, ConfigurationAndCatalogClicksGiveKeys) {
    mode(MODE_CONFIG);
    const int top = app().layout.work_top;
    EXPECT_EQ(pointer(top + app().layout.work_rows - 1, 10), "W");
    EXPECT_EQ(pointer(top + 5, 64), ext(SCAN_LEFT));
    EXPECT_EQ(pointer(top + 5, 65), ext(SCAN_RIGHT));
    EXPECT_EQ(pointer(top + 1, 64), "");
    mode(MODE_CATALOG);
    EXPECT_EQ(pointer(top, 1), ext(SCAN_UP));
    EXPECT_EQ(pointer(top + 3, 1), ext(SCAN_DOWN));
    EXPECT_EQ(pointer(top + 3, 30), "\\");
}

TEST_F(MouseTest, ACatalogClickOnTheTopRowSortsAndLowerDownBringsThatEntryToTheTop) {
    for (int k = 0; k < 5; ++k) rig.write_file("CD30000" + std::to_string(k) + ".CD", "Disc " + std::to_string(k));
    mode(MODE_CATALOG);
    const int top = app().layout.work_top;
    pointer(top + 3, 10);
    rig.pass();
    EXPECT_EQ(app().catalog.first_line, 4);
    EXPECT_EQ(cells(top, 3, 3), "004");
    pointer(top, 10);
    rig.pass();
    EXPECT_EQ(app().catalog.sort_column, 6);
    EXPECT_EQ(app().catalog.first_line, 1);
}

TEST_F(MouseTest, ColumnOneRepeatsWhileHeldOutsideThePlayList) {
    mode(MODE_CATALOG);
    // The button is still down at the second reading: a click that waited would take it.
    rig.input.mouse_readings = {{5, 1, MOUSE_LEFT}, {5, 1, MOUSE_LEFT}, {5, 1, 0}};
    read_pointer_input(app());
    EXPECT_EQ(rig.input.mouse_readings.size(), 2u);
    mode(MODE_PLAYLIST);
    rig.input.mouse_readings = {{5, 1, MOUSE_LEFT}, {5, 1, MOUSE_LEFT}, {5, 1, 0}};
    read_pointer_input(app());
    EXPECT_TRUE(rig.input.mouse_readings.empty());
}

TEST_F(MouseTest, WithoutAMouseNothingIsRead) {
    p().mouse_present = false;
    rig.input.mouse_readings = {{1, 1, MOUSE_LEFT}};
    read_pointer_input(app());
    EXPECT_EQ(p().key, "");
    EXPECT_EQ(rig.input.mouse_readings.size(), 1u);
}

TEST_F(MouseTest, JoystickCombinationsBecomeKeysOfTheJoyString) {
    const std::pair<uint8_t, std::string> cases[] = {{1, "P"}, {2, "-"}, {3, " "}, {8, "M"}, {15, "V"}};
    for (const auto& [buttons, want] : cases) {
        rig.joystick.readings = {buttons, 0};
        p().key = "T";  // a key typed on the same pass gives way to the joystick
        read_pointer_input(app());
        EXPECT_EQ(p().key, want) << int(buttons);
    }
}

TEST_F(MouseTest, AJoystickCombinationBeyondTheJoyStringGivesNoKey) {
    app().settings.joy = "p-";
    rig.joystick.readings = {JOY_A2, 0};
    p().key = "T";
    read_pointer_input(app());
    EXPECT_EQ(p().key, "");
    rig.joystick.readings = {JOY_B1, 0};
    read_pointer_input(app());
    EXPECT_EQ(p().key, "-");
}

TEST_F(MouseTest, AJoystickPlayPlays) {
    rig.joystick.readings = {JOY_A1, JOY_A1, 0};
    read_pointer_input(app());
    dispatch_key(app());
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
}

TEST(MouseTrackList, TheArrowColumnScrollsALongListOneLineAtATime) {
    std::string disc;
    for (int k = 0; k < 20; ++k) disc += (k < 4 ? "0" : "") + std::to_string(2 + 2 * k) + ":02:00\n";
    disc += "leadout 45:00:00\n";
    TestRig rig("{dir}/long.disc");
    rig.write_file("long.disc", disc);
    rig.input.has_mouse = true;
    rig.start();
    App& app = *rig.app;
    set_display_mode(app, MODE_CD_INFO);
    rig.pass();
    ASSERT_EQ(app.player.track_count, 20);
    const int top = app.layout.work_top;
    auto click_at = [&](int row, int column) {
        rig.input.mouse_readings = {{static_cast<int16_t>(row), static_cast<int16_t>(column), MOUSE_LEFT}};
        rig.input.mouse_state = {static_cast<int16_t>(row), static_cast<int16_t>(column), 0};
        read_pointer_input(app);
    };
    EXPECT_EQ(app.views.first_line, 1);
    click_at(top, 1);  // already at the top
    EXPECT_EQ(app.views.first_line, 1);
    for (int k = 0; k < 5; ++k) click_at(top + 1, 1);
    EXPECT_EQ(app.views.first_line, 4);  // twenty tracks in seventeen rows: no further than 4
    // Column 1 of the first two rows holds the arrows.
    EXPECT_EQ(screen_row_codes(app.screen, top).substr(1, 3), " 4.");
    EXPECT_EQ(screen_row_codes(app.screen, top + 16).substr(1, 3), "20.");
    click_at(top, 1);
    EXPECT_EQ(app.views.first_line, 3);
    EXPECT_EQ(screen_row_codes(app.screen, top).substr(1, 3), " 3.");
    click_at(top + 2, 5);  // the third line shown is track 5
    rig.pass();
    EXPECT_EQ(app.player.position.track, 5);
}

TEST_F(MouseTest, TheFontEditorTakesItsOwnClicksInTheWorkArea) {
    mode(MODE_FONT_EDITOR);
    click(4, 5);  // the last glyph
    EXPECT_EQ(app().font_editor.glyph, 95);
    EXPECT_EQ(p().display_mode, MODE_FONT_EDITOR);
    EXPECT_EQ(cells(4, 8, 22), "Font Editor   Chr#=[~]");
}
