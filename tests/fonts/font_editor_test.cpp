#include "fonts/font_editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/app.hpp"
#include "fonts/big_font.hpp"
#include "player/main_loop.hpp"
#include "support/test_rig.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"

namespace {
constexpr int UP = 72, DOWN = 80, LEFT = 75, RIGHT = 77, PAGE_UP = 73, PAGE_DOWN = 81, HOME = 71, END = 79;
constexpr int CTRL_LEFT = 115, CTRL_RIGHT = 116, CTRL_END = 117, CTRL_UP = 141, CTRL_DOWN = 145;
constexpr int ALT_LEFT = 155, ALT_RIGHT = 157, ALT_UP = 152, ALT_DOWN = 160;
constexpr uint8_t FULL = 219;
constexpr uint8_t YELLOW_ON_BLUE = 0x1E, RED_ON_CYAN = 0x34;

struct FontEditorTest : ::testing::Test {
    TestRig rig;
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override {
        // A typed font name the settings folder lacks is one in the current folder.
        std::filesystem::current_path(rig.dir);
        rig.start();
        set_display_mode(app(), MODE_FONT_EDITOR);
        font_editor(app(), FONT_EDITOR_DRAW);
    }
    void TearDown() override { std::filesystem::current_path(previous); }
    App& app() { return *rig.app; }
    FontEditorState& editor() { return app().font_editor; }
    BigFont& font() { return app().font; }
    void key(int code) { font_editor(app(), code); }
    void keys(int code, int times) {
        for (int i = 0; i < times; ++i) key(code);
    }
    void click(int row, int column) {
        app().player.mouse_row = static_cast<int16_t>(row);
        app().player.mouse_column = static_cast<int16_t>(column);
        font_editor(app(), FONT_EDITOR_CLICK);
    }
    void type(const std::string& text) {
        for (char c : text) rig.input.keys.push_back(std::string(1, c));
    }
    // The info line, without the blanks after it.
    std::string info() {
        std::string line = rig.cells(4, 8, 73);
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    uint8_t ch(int row, int column) { return screen_cell(app().screen, row, column).code(); }
    uint8_t attr(int row, int column) { return screen_cell(app().screen, row, column).attr; }
    std::string glyph_row(int k, int r) {
        return font().rows[static_cast<size_t>(r)].substr(static_cast<size_t>(font().start[static_cast<size_t>(k)] - 1),
                                                          static_cast<size_t>(font().width[static_cast<size_t>(k)]));
    }
};
}  // namespace

TEST_F(FontEditorTest, DrawsTheGlyphStripTheChartAndTheKeyHelp) {
    EXPECT_EQ(rig.cells(4, 2, 4), "[<>]");
    EXPECT_EQ(attr(4, 2), 11);
    EXPECT_EQ(info(), "Font Editor   Chr#=[!] ASCII=[ 33] Width=[ 2 ]");
    EXPECT_EQ(attr(4, 8), 7);
    // Glyph 2 ("!", 2 wide) in its box, the pointer on its first cell, then "\"" and on.
    EXPECT_EQ(ch(5, 1), FULL);
    EXPECT_EQ(attr(5, 1), RED_ON_CYAN);
    EXPECT_EQ(attr(5, 2), YELLOW_ON_BLUE);
    EXPECT_EQ(attr(6, 1), YELLOW_ON_BLUE);
    EXPECT_EQ(rig.cells(5, 3, 4), "\xDB \xDB ");
    EXPECT_EQ(attr(5, 3), 14);
    EXPECT_EQ(rig.cells(14, 1, 18), "[ ][ ] ASCII Chart");
    for (int c = 1; c <= 32; ++c) EXPECT_EQ(ch(15, c), 127 + c);
    EXPECT_EQ(ch(18, 32), 255);
    EXPECT_EQ(attr(15, 1), RED_ON_CYAN);
    EXPECT_EQ(attr(15, 2), YELLOW_ON_BLUE);
    EXPECT_EQ(rig.cells(19, 1, 25), "Use CTRL-CURSOR to select");
    EXPECT_EQ(rig.cells(14, 35, 32), "CURSOR........Move block pointer");
    EXPECT_EQ(rig.cells(20, 35, 23), "END...........Save Font");
}

TEST_F(FontEditorTest, ThePointerWrapsWithinTheGlyph) {
    key(RIGHT);
    EXPECT_EQ(editor().pointer_column, 2);
    key(RIGHT);  // past the last column of "!" (2 wide)
    EXPECT_EQ(editor().pointer_column, 1);
    key(LEFT);
    EXPECT_EQ(editor().pointer_column, 2);
    EXPECT_EQ(attr(5, 2), RED_ON_CYAN);
    key(UP);  // from row 1 to row H
    EXPECT_EQ(editor().pointer_row, 5);
    key(DOWN);
    EXPECT_EQ(editor().pointer_row, 1);
}

TEST_F(FontEditorTest, TheChartCodeStaysInTheUpperHalf) {
    struct Case {
        int from, key, want;
    };
    const Case cases[] = {{255, CTRL_RIGHT, 128}, {128, CTRL_LEFT, 255}, {130, CTRL_UP, 226},
                          {250, CTRL_DOWN, 154},  {140, CTRL_DOWN, 172}, {200, CTRL_LEFT, 199}};
    for (const Case& c : cases) {
        editor().chart_code = static_cast<int16_t>(c.from);
        key(c.key);
        EXPECT_EQ(editor().chart_code, c.want) << c.from << " key " << c.key;
    }
    // Home picks the cell under the pointer: a full block, or a blank, which comes round to 160.
    key(HOME);
    EXPECT_EQ(editor().chart_code, FULL);
    key(RIGHT);
    key(HOME);
    EXPECT_EQ(editor().chart_code, 160);
    EXPECT_EQ(attr(16, 1), RED_ON_CYAN);
}

TEST_F(FontEditorTest, DeleteAndShiftF1F2AreNotTheCtrlKeysTheyCollideWith) {
    const BigFont before = font();
    for (int code : {83, 84, 85}) {
        app().player.redraw = true;
        key(code);
        EXPECT_FALSE(app().player.redraw) << code;
        EXPECT_EQ(editor().chart_code, 128) << code;
    }
    EXPECT_EQ(font().rows, before.rows);
    EXPECT_TRUE(rig.input.keys.empty());
}

TEST_F(FontEditorTest, PageUpAndPageDownSetAndClearTheCellInTheLoadedFont) {
    key(RIGHT);
    key(CTRL_RIGHT);  // 129
    key(PAGE_UP);
    EXPECT_EQ(glyph_row(2, 1), "\xDB\x81");
    EXPECT_EQ(editor().brush, "\x81");
    EXPECT_EQ(ch(14, 2), 0x81);
    EXPECT_EQ(ch(5, 2), 0x81);
    EXPECT_TRUE(app().player.redraw);  // so the panel's large digits are drawn again too
    key(LEFT);
    key(PAGE_DOWN);
    EXPECT_EQ(glyph_row(2, 1), " \x81");
    EXPECT_EQ(editor().brush, " ");
    // The edit shows in every large text at once.
    TextScreen other;
    screen_init(other, 25);
    big_text(other, font(), 1, 1, 80, -1, "!");
    EXPECT_EQ(screen_cell(other, 1, 2).code(), 0x81);
}

TEST_F(FontEditorTest, WideningStopsAt21ColumnsAndShiftsTheLaterGlyphs) {
    const std::string quote_row = glyph_row(3, 1);
    const int16_t start3 = font().start[3], start95 = font().start[95];
    keys(ALT_UP, 18);  // "!" from 2 to 20 columns
    ASSERT_EQ(font().width[2], 20);
    EXPECT_EQ(rig.display.bells, 0);
    key(ALT_UP);  // 20 gives 21
    EXPECT_EQ(font().width[2], 21);
    EXPECT_EQ(glyph_row(2, 1), "\xDB" + std::string(20, ' '));
    EXPECT_EQ(font().start[3], start3 + 19);
    EXPECT_EQ(font().start[95], start95 + 19);
    EXPECT_EQ(glyph_row(3, 1), quote_row);  // the later glyphs keep their shapes
    EXPECT_EQ(info(), "Font Editor   Chr#=[!] ASCII=[ 33] Width=[ 21 ]");
    key(ALT_UP);  // 21 is the widest
    EXPECT_EQ(font().width[2], 21);
    EXPECT_EQ(rig.display.bells, 1);
    // Narrowing takes the rightmost column away, down to one.
    key(ALT_DOWN);
    EXPECT_EQ(font().width[2], 20);
    EXPECT_EQ(font().start[3], start3 + 18);
    keys(ALT_DOWN, 19);
    EXPECT_EQ(font().width[2], 1);
    EXPECT_EQ(glyph_row(2, 2), "\xDB");
    EXPECT_EQ(glyph_row(3, 1), quote_row);
    EXPECT_EQ(rig.display.bells, 1);
    key(ALT_DOWN);
    EXPECT_EQ(font().width[2], 1);
    EXPECT_EQ(rig.display.bells, 2);
}

TEST_F(FontEditorTest, AltLeftAndRightStopAtTheFirstAndLastGlyph) {
    key(ALT_LEFT);
    EXPECT_EQ(editor().glyph, 1);
    key(ALT_LEFT);
    EXPECT_EQ(editor().glyph, 1);
    EXPECT_EQ(info(), "Font Editor   Chr#=[ ] ASCII=[ 32] Width=[ 3 ]");
    editor().glyph = 94;
    key(ALT_RIGHT);
    key(ALT_RIGHT);
    EXPECT_EQ(editor().glyph, 95);
    EXPECT_EQ(info(), "Font Editor   Chr#=[~] ASCII=[126] Width=[ 5 ]");
}

TEST_F(FontEditorTest, ClicksSelectGlyphsMoveThePointerAndPickFromTheChart) {
    editor().glyph = 10;
    click(4, 2);  // the first glyph after the blank
    EXPECT_EQ(editor().glyph, 2);
    click(4, 3);
    EXPECT_EQ(editor().glyph, 1);
    click(4, 3);
    EXPECT_EQ(editor().glyph, 1);
    click(4, 5);
    EXPECT_EQ(editor().glyph, 95);
    click(4, 4);
    EXPECT_EQ(editor().glyph, 95);
    click(4, 2);
    click(7, 2);  // row 3, column 2 of "!"
    EXPECT_EQ(editor().pointer_row, 3);
    EXPECT_EQ(editor().pointer_column, 2);
    click(6, 3);  // beyond the glyph's width: the pointer stays
    EXPECT_EQ(editor().pointer_row, 3);
    click(16, 5);  // code 128 + 32 + 4
    EXPECT_EQ(editor().brush, "\xA4");
    EXPECT_EQ(glyph_row(2, 3), "\xDF\xA4");
    click(14, 1);  // what the screen shows there is the brush, whatever it is
    EXPECT_EQ(glyph_row(2, 3), "\xDF[");
}

TEST_F(FontEditorTest, EndSavesUnderTheTypedNameAndEscSavesNothing) {
    // A bare name lands in the settings folder, where start-up and Alt-F look for tunedek.fnt.
    const auto kept = rig.dir / "config" / "tunedek" / "tunedek.fnt";
    rig.input.keys.push_back("\r");
    key(END);
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "tunedek.fnt"));
    EXPECT_EQ(rig.cells(20, 1, 34), std::string(34, ' '));
    // Ctrl-End clears the proposal before the name is typed.
    rig.input.keys.push_back(extended_key(CTRL_END));
    type("mine.fnt\x1B");
    key(END);
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "mine.fnt"));
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "config" / "tunedek" / "mine.fnt"));
    BigFont saved;
    load_big_font(saved, kept.string());
    EXPECT_EQ(saved.rows, font().rows);
}

TEST_F(FontEditorTest, CtrlEndLoadsTheTypedFontAndKeepsTheGlyphWithinIt) {
    rig.write_file("small.fnt", " 2 , 3 ,,\r\n\"  \"\r\n\"  \"\r\n\"ab\"\r\n\"cd\"\r\n\"efg\"\r\n\"hij\"\r\n");
    editor().glyph = 50;
    editor().pointer_row = 5;
    type("small.fnt\r");
    key(CTRL_END);
    EXPECT_EQ(font().count, 3);
    EXPECT_EQ(editor().glyph, 3);
    EXPECT_EQ(editor().pointer_row, 1);
    EXPECT_EQ(editor().strip, " !\"");
    EXPECT_TRUE(app().player.redraw);
    EXPECT_EQ(rig.cells(5, 1, 4), "efg ");
    EXPECT_EQ(info(), "Font Editor   Chr#=[\"] ASCII=[ 34] Width=[ 3 ]");
    // An empty name or Esc loads nothing.
    rig.input.keys.push_back("\r");
    key(CTRL_END);
    type("x.fnt\x1B");
    key(CTRL_END);
    EXPECT_EQ(font().count, 3);
}

TEST_F(FontEditorTest, AFontThatCannotBeLoadedGoesToTheTrapAndKeepsTheFont) {
    rig.write_file("bad.fnt", " 99 , 1 ,,\r\n");
    const BigFont before = font();
    type("bad.fnt\rx");  // x: the key the report waits for
    EXPECT_THROW(key(CTRL_END), TrapAbandoned);
    EXPECT_EQ(font().count, before.count);
    EXPECT_EQ(font().rows, before.rows);
}

TEST_F(FontEditorTest, TheStateIsKeptWhenTheModeIsLeftAndEntered) {
    key(ALT_RIGHT);
    key(DOWN);
    key(CTRL_RIGHT);
    set_display_mode(app(), MODE_PLAYLIST);
    rig.pass();
    set_display_mode(app(), MODE_FONT_EDITOR);
    rig.pass();
    EXPECT_EQ(editor().glyph, 3);
    EXPECT_EQ(editor().pointer_row, 2);
    EXPECT_EQ(editor().chart_code, 129);
    EXPECT_EQ(info(), "Font Editor   Chr#=[\"] ASCII=[ 34] Width=[ 4 ]");
    EXPECT_EQ(attr(15, 2), RED_ON_CYAN);
}

TEST_F(FontEditorTest, AGlyphTallerThanNineRowsStaysWholeOverTheChartAndTheHelpStays) {
    std::string file = " 12 , 2 ,,\r\n";
    for (int r = 0; r < 12; ++r) file += "\"  \"\r\n";
    for (int r = 0; r < 12; ++r) file += "\"\xDB\xDB\xDB\"\r\n";
    rig.write_file("tall.fnt", file);
    load_big_font(font(), "tall.fnt");
    font_editor(app(), FONT_EDITOR_DRAW);
    key(RIGHT);
    EXPECT_EQ(rig.cells(14, 35, 32), "CURSOR........Move block pointer");
    EXPECT_EQ(rig.cells(19, 35, 23), "CTRL-END......Load font");
    // Rows 10 to 12 of the glyph lie over the chart title and the chart's first rows.
    EXPECT_EQ(ch(14, 1), FULL);
    EXPECT_EQ(attr(14, 1), YELLOW_ON_BLUE);
    EXPECT_EQ(ch(16, 3), FULL);
    EXPECT_EQ(ch(16, 4), 128 + 32 + 3);  // the chart beside it
    EXPECT_EQ(ch(17, 1), 128 + 64);
    EXPECT_EQ(attr(5, 2), RED_ON_CYAN);  // the pointer
}
