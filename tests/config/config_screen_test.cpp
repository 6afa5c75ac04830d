#include "config/config_screen.hpp"

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "player/dispatch.hpp"
#include "player/main_loop.hpp"
#include "player/mouse_click.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b";
constexpr uint8_t SELECTED = 0x1F, PLAIN = 0x07;

struct ConfigScreenTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        set_display_mode(app(), MODE_CONFIG);
        pass();
    }
    App& app() { return *d.app; }
    Setting& setting_row(int row) { return app().settings.numeric[static_cast<size_t>(row)]; }
    int16_t& row() { return app().config_screen.selected_row; }
    void pass(const std::vector<std::string>& keys = {}) {
        for (const auto& k : keys) d.input.keys.push_back(k);
        main_loop_pass(app());
    }
    std::string cells(int r, int column, int length) {
        std::string out;
        for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(app().screen, r, c).code());
        return out;
    }
    uint8_t attr(int r, int column) { return screen_cell(app().screen, r, column).attr; }
};

std::string ext(int scan) { return extended_key(scan); }
}  // namespace

TEST_F(ConfigScreenTest, ShowsEveryRowWithItsDescriptionRangeAndValue) {
    const std::pair<int, std::string> rows[] = {
        {4, std::string(33, ' ') + "CONFIGURATION"},
        {5, "       NAME  DESCRIPTION                                  SETTING RANGE"},
        {6, "       MODE  Initial display mode..(Same as FKEY; 0=Help):   1 <> 0 to 12"},
        {7, "       FULL  Full-screen mode on startup.................: NO  <> Yes/No"},
        {8, "       PRG   Use programmed playlist if available........: YES <> Yes/No"},
        {13, "       INTRO Intro Time.........................(seconds):  15 <> 5 to 30"},
        {18, "       KTEXT Karaoke Text colour.........................:   7 <> 0 to 15"},
        {19, "       JOY   Joystick control string.....................: p- + s mf     v"},
        {20, "  Use UP/DOWN to select then LEFT/RIGHT to change setting. W to Write (save)."},
    };
    for (const auto& [r, want] : rows) EXPECT_EQ(trim_right(cells(r, 1, 80)), want) << r;
    // The "<>" stands where a click steps the value.
    for (int r = 6; r <= 18; ++r) EXPECT_EQ(cells(r, 64, 2), "<>") << r;
    EXPECT_EQ(attr(6, 60), SELECTED);
    EXPECT_EQ(attr(7, 60), PLAIN);
    EXPECT_EQ(attr(6, 8), 0x0F);   // the key, bright white
    EXPECT_EQ(attr(6, 14), PLAIN);  // the description
}

TEST_F(ConfigScreenTest, LeftAndRightStepTheValueRoundItsRange) {
    struct Case {
        int row, value, scan;
        const char* shown;
        int kept;
    };
    const Case cases[] = {
        {SET_INTRO, 5, 75, " 30", 30},  // below the minimum: the maximum
        {SET_PLAY, 2, 77, "  0", 0},    // above the maximum: the minimum
        {SET_INTRO, 15, 77, " 16", 16},
        {SET_FULL, 0, 77, "YES", 1},
        {SET_FULL, 1, 77, "NO ", 0},
        {SET_KTEXT, 0, 75, " 15", 15},
    };
    for (const Case& c : cases) {
        row() = static_cast<int16_t>(c.row);
        setting_row(c.row).value = static_cast<int16_t>(c.value);
        pass({ext(c.scan)});
        EXPECT_EQ(cells(5 + c.row, 60, 3), c.shown) << c.row << " from " << c.value;
        EXPECT_EQ(setting_row(c.row).value, c.kept) << c.row;
        EXPECT_EQ(attr(5 + c.row, 60), SELECTED);
    }
}

TEST_F(ConfigScreenTest, TheCursorKeysMoveTheRowAndWrap) {
    const std::pair<int, int> cases[] = {{80, 2}, {80, 3}, {72, 2}, {71, 1}};
    row() = 1;
    for (const auto& [scan, want] : cases) {
        pass({ext(scan)});
        EXPECT_EQ(row(), want) << scan;
        EXPECT_EQ(attr(5 + want, 60), SELECTED) << scan;
    }
    // End reaches row 14, whose editor Enter leaves for row 1.
    pass({ext(79), ENTER});
    EXPECT_EQ(row(), 1);
    row() = 13;
    pass({ext(80), ext(80)});  // 14, then Down in the editor: row 1
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(attr(6, 60), SELECTED);
    EXPECT_EQ(attr(18, 60), PLAIN);
}

TEST_F(ConfigScreenTest, UpOnRowOneOpensTheJoystickEditorAndUpAgainSelectsRow13) {
    row() = 1;
    // Up selects row 14 and the same pass opens the editor; a typed "x" and Up leave it.
    pass({ext(72), "x", ext(72)});
    EXPECT_EQ(row(), 13);
    EXPECT_EQ(app().settings.joy, "x- + s mf     v");
    EXPECT_EQ(cells(19, 60, 15), "x- + s mf     v");
    EXPECT_EQ(attr(18, 60), SELECTED);
}

TEST_F(ConfigScreenTest, TheJoystickEditorKeepsItsBlanksAndEscKeepsTheEdit) {
    app().settings.joy = " p";
    row() = 14;
    // The editor opens on the next pass, which finds no key of its own.
    d.input.keys.push_back("");
    pass({ext(SCAN_RIGHT), ext(SCAN_RIGHT), "q", ESC});
    EXPECT_EQ(app().settings.joy, " pq");
    EXPECT_EQ(row(), 1);
}

TEST_F(ConfigScreenTest, AValueReadOutOfRangeIsShownAndKeptWrapped) {
    d.rig.write_file("tunedek.cfg", "INTRO = 99\r\n");
    read_settings_file(app().settings, app().messages, "");
    ASSERT_EQ(setting_row(SET_INTRO).value, 99);
    set_display_mode(app(), MODE_CONFIG);
    pass();
    EXPECT_EQ(cells(13, 60, 3), "  5");
    EXPECT_EQ(setting_row(SET_INTRO).value, 5);
}

TEST_F(ConfigScreenTest, WWritesAFileThatReadsBackTheSame) {
    setting_row(SET_INTRO).value = 20;
    setting_row(SET_KBACK).value = 3;
    app().settings.joy = " +- p  s";
    pass({"W"});
    SettingsTable back;
    load_default_settings(back, app().messages, app().settings.path);
    back.folder = app().settings.folder;
    read_settings_file(back, app().messages, "");
    for (int i = 1; i <= NUMERIC_SETTINGS; ++i)
        EXPECT_EQ(back.numeric[static_cast<size_t>(i)].value, setting_row(i).value) << i;
    EXPECT_EQ(back.joy, " +- p  s");
    // Even with nothing changed, W writes, into the settings folder, never the library.
    const auto saved = d.rig.dir / "config" / "tunedek" / "tunedek.cfg";
    std::filesystem::remove(saved);
    pass({"W"});
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(std::filesystem::exists(d.rig.dir / "tunedek.cfg"));
}

TEST_F(ConfigScreenTest, ClicksSelectARowAndStepItAtTheArrows) {
    PlayerState& p = app().player;
    const auto click = [&](int screen_row, int column) {
        p.mouse_row = static_cast<int16_t>(screen_row);
        p.mouse_column = static_cast<int16_t>(column);
        p.mouse_buttons = 1;
        p.key.clear();
        mouse_click(app());
        if (p.key.size() == 1) dispatch_key(app());
        if (p.key.size() == 2) dispatch_extended_key(app());
        pass();
    };
    setting_row(SET_FFREV).value = 5;
    click(13 + 1, 30);  // the FFREV row: selected, unchanged
    EXPECT_EQ(row(), SET_FFREV);
    EXPECT_EQ(setting_row(SET_FFREV).value, 5);
    EXPECT_EQ(attr(14, 60), SELECTED);
    click(14, 64);
    EXPECT_EQ(setting_row(SET_FFREV).value, 4);
    click(14, 65);
    click(14, 65);
    EXPECT_EQ(setting_row(SET_FFREV).value, 6);
    EXPECT_EQ(cells(14, 60, 3), "  6");
    const auto saved = d.rig.dir / "config" / "tunedek" / "tunedek.cfg";
    std::filesystem::remove(saved);
    click(20, 10);  // the help line writes
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST(ConfigurationDescription, IsTheTextFiveBlanksArrowsAndTheRange) {
    Setting intro{"INTRO", 15, 5, 30, "Intro Time.........................(seconds):"};
    EXPECT_EQ(configuration_description(intro), "Intro Time.........................(seconds):     <> 5 to 30");
    Setting prg{"PRG", 1, 0, 1, "Use programmed playlist if available........:"};
    EXPECT_EQ(configuration_description(prg), "Use programmed playlist if available........:     <> Yes/No");
}
