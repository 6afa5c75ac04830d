#include "tui/line_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cdrom/requests.hpp"
#include "player/transport.hpp"
#include "support/clocked_input.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
constexpr int16_t ROW = 10;
constexpr uint8_t FIELD_ATTRIBUTE = 0x1F, DONE_ATTRIBUTE = 0x07;
const std::string ENTER = "\r", ESC = "\x1b", BACKSPACE = "\b", CTRL_ENTER = "\n";

// What the screen showed while the editor waited for a key.
struct Snapshot {
    std::string cells;  // the field's row
    uint8_t first_attribute = 0;
    int16_t cursor_row = 0, cursor_column = 0;
    bool cursor_visible = false;
    CursorShape shape = CURSOR_LINE;
    int32_t disc_frames = 0;
    std::string panel;
};

struct LineEditorTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    std::vector<Snapshot> seen;
    int16_t column = 0;

    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        d.input.on_wait = [this] {
            const TextScreen& s = app().screen;
            seen.push_back({screen_row_codes(s, ROW), screen_cell(s, ROW, column).attr, s.cursor_row, s.cursor_column,
                            s.cursor_visible, s.cursor_shape, app().player.position.disc_frames,
                            d.row(app().layout.panel_row + 2)});
        };
    }
    App& app() { return *d.app; }
    LineEditorState& state() { return app().editor; }
    // The keys, then the editor on `text` at ROW, `start_column`, `width`.
    std::string edit(std::string text, int16_t start_column, int16_t width, const std::vector<std::string>& typed,
                     std::string_view prompt = "", bool wait_first = true) {
        if (wait_first) d.input.keys.push_front("");
        for (const auto& key : typed) d.input.keys.push_back(key);
        column = start_column < 0 ? static_cast<int16_t>(-start_column) : start_column;
        column = static_cast<int16_t>(column + prompt.size());
        int16_t at = start_column;
        const std::string result = line_editor(app(), ROW, at, width, prompt, text);
        EXPECT_EQ(result, text);
        EXPECT_EQ(at, column);
        return result;
    }
};

std::string ext(int scan) { return extended_key(scan); }
}  // namespace

TEST_F(LineEditorTest, APaddedFieldHoldsExactlyItsWidth) {
    print_at(app().screen, ROW, 1, std::string(80, 'X'));
    EXPECT_EQ(edit("   abcdefghijklmno", 5, 10, {ENTER}), "abcdefghij");
    const std::string row = screen_row_codes(app().screen, ROW);
    EXPECT_EQ(row.substr(4, 10), "abcdefghij");
    EXPECT_EQ(row.substr(0, 4), "XXXX");
    EXPECT_EQ(row[14], 'X');
    for (int c = 5; c <= 14; ++c) EXPECT_EQ(screen_cell(app().screen, ROW, c).attr, DONE_ATTRIBUTE) << c;
    ASSERT_FALSE(seen.empty());
    // While it waits the field is bright white on blue, with the cursor at its start.
    EXPECT_EQ(seen[0].cells.substr(4, 11), "abcdefghijX");
    EXPECT_EQ(seen[0].first_attribute, FIELD_ATTRIBUTE);
    EXPECT_TRUE(seen[0].cursor_visible);
    EXPECT_EQ(seen[0].cursor_row, ROW);
    EXPECT_EQ(seen[0].cursor_column, 5);
    EXPECT_EQ(state().editor_exit, "");
    EXPECT_FALSE(app().screen.cursor_visible);
}

TEST_F(LineEditorTest, TypingInTheLastColumnReplacesTheCharacterThereInEitherMode) {
    for (int16_t insert : {0, 1}) {
        state().insert_mode = insert;
        seen.clear();
        EXPECT_EQ(edit("abcdefghij", 3, 10, {ext(SCAN_CTRL_RIGHT), "X", "", "Y", ENTER}), "abcdefghiY") << insert;
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[1].cursor_column, 3 + 9) << "the cursor stays in the last column";
        EXPECT_EQ(seen[1].cells.substr(2, 10), "abcdefghiX");
    }
}

TEST_F(LineEditorTest, TypingOverwritesOrInsertsAndTheModeIsKeptBetweenCalls) {
    EXPECT_EQ(edit("abcdef", 1, 10, {"X", "Y", ENTER}), "XYcdef");
    EXPECT_EQ(seen[0].shape, CURSOR_LINE);
    EXPECT_EQ(edit("abcdef", 1, 10, {ext(SCAN_INSERT), "X", "Y", ENTER}), "XYabcdef");
    seen.clear();
    // Insert mode pushes characters off the end of a full field.
    EXPECT_EQ(edit("abcdefghij", 1, 10, {"X", ENTER}), "Xabcdefghi");
    EXPECT_EQ(seen[0].shape, CURSOR_BLOCK);
}

TEST_F(LineEditorTest, BackspaceDeletesBeforeTheCursorAndInTheFirstColumnErasesTheField) {
    EXPECT_EQ(edit("hello", 1, 10, {BACKSPACE, ENTER}), "");
    EXPECT_EQ(edit("hello", 1, 10, {ext(SCAN_RIGHT), ext(SCAN_RIGHT), BACKSPACE, ENTER}), "hllo");
    // The emptied padded field still types where the cursor stands.
    const std::string right = ext(SCAN_RIGHT);
    EXPECT_EQ(edit("hello", 1, 10, {BACKSPACE, right, right, right, "Z", ENTER}), "   Z");
}

TEST_F(LineEditorTest, AnUnpaddedFieldAppendsPastTheEndOfAShortText) {
    const std::string right = ext(SCAN_RIGHT);
    EXPECT_EQ(edit("ab", -5, 20, {right, right, right, right, right, "c", ENTER}), "abc");
    EXPECT_EQ(edit("ab", 5, 20, {right, right, right, right, right, "c", ENTER}), "ab   c");
    // Leading and inner blanks of an unpadded field survive; a padded field drops the leading ones.
    EXPECT_EQ(edit("  a  b", -5, 20, {ENTER}), "  a  b");
    EXPECT_EQ(edit("  a  b", 5, 20, {ENTER}), "a  b");
}

TEST_F(LineEditorTest, ThePromptComesFirstAndTheFieldBeginsAfterIt) {
    EXPECT_EQ(edit("x", 3, 5, {ENTER}, "Name: "), "x");
    EXPECT_EQ(screen_row_codes(app().screen, ROW).substr(2, 7), "Name: x");
    EXPECT_EQ(seen[0].cursor_column, 9);
}

TEST_F(LineEditorTest, EscReturnsTheEditedTextTrimmed) {
    EXPECT_EQ(edit("abc", 1, 10, {"d", ESC}), "dbc");
    EXPECT_EQ(state().editor_exit, "ESC");
}

TEST_F(LineEditorTest, EachEndingKeyLeavesItsCode) {
    const std::pair<std::string, std::string> cases[] = {
        {ENTER, ""},
        {ESC, "ESC"},
        {ext(SCAN_UP), "8"},
        {ext(SCAN_DOWN), "2"},
        {ext(SCAN_HOME), "7"},
        {ext(SCAN_END), "1"},
        {ext(SCAN_PAGE_UP), "9"},
        {ext(SCAN_PAGE_DOWN), "3"},
        {ext(SCAN_ALT_D), "del"},
        {ext(SCAN_ALT_I), "ins"},
        {ext(SCAN_ALT_T), "top"},
        {ext(SCAN_ALT_B), "bot"},
        {ext(SCAN_ALT_C), "copy"},
    };
    for (const auto& [key, code] : cases) {
        state().editor_exit = "leftover";
        EXPECT_EQ(edit("text", 1, 10, {key}), "text") << code;
        EXPECT_EQ(state().editor_exit, code);
    }
}

TEST_F(LineEditorTest, CtrlEnterSplitsTheTextAtTheCursor) {
    EXPECT_EQ(edit("hello world", -1, 20, {CTRL_ENTER}), "");
    EXPECT_EQ(state().editor_exit, "\\hello world");
    const std::string right = ext(SCAN_RIGHT);
    EXPECT_EQ(edit("hello world", -1, 20, {right, right, right, right, right, right, CTRL_ENTER}), "hello");
    EXPECT_EQ(state().editor_exit, "\\world");
}

TEST_F(LineEditorTest, KeysAreReadAsTextTypedOnlyWhileTheFieldWaits) {
    // Where a terminal's bytes are a command key or a character (a line feed, a letter with its
    // eighth bit set), the field gets the character.
    std::vector<bool> while_waiting;
    d.input.on_wait = [&] { while_waiting.push_back(d.input.text_entry); };
    edit("abc", 5, 10, {"x", ENTER});
    ASSERT_FALSE(while_waiting.empty());
    EXPECT_TRUE(std::all_of(while_waiting.begin(), while_waiting.end(), [](bool on) { return on; }));
    EXPECT_FALSE(d.input.text_entry);
}

TEST_F(LineEditorTest, APlusTailIsAppendedToTheStartingText) {
    state().editor_exit = "+ tail";
    EXPECT_EQ(edit("head", -1, 20, {ENTER}), "head tail");
    EXPECT_EQ(state().editor_exit, "");
    state().editor_exit = "+tail";
    EXPECT_EQ(edit("  head", 1, 6, {ENTER}), "headta");
    // Any other leftover code is simply cleared.
    state().editor_exit = "ESC";
    EXPECT_EQ(edit("head", -1, 20, {ENTER}), "head");
}

TEST_F(LineEditorTest, TheClipboardCarriesALineFromOneCallToTheNext) {
    edit("copy me", 1, 10, {ext(SCAN_CTRL_PAGE_UP), ENTER});
    EXPECT_EQ(edit("", 1, 10, {ext(SCAN_ALT_V), ENTER}), "copy me");
    EXPECT_EQ(edit("xyz", 1, 10, {ext(SCAN_CTRL_PAGE_DOWN), ENTER}), "copy me");
    state().insert_mode = 1;
    const std::string right = ext(SCAN_RIGHT);
    EXPECT_EQ(edit("ab", -1, 20, {right, ext(SCAN_ALT_V), "!", ENTER}), "acopy me!b");
    // The pasted text stops at the field's width.
    EXPECT_EQ(edit("ab", -1, 5, {ext(SCAN_ALT_V), ENTER}), "copy");
}

TEST_F(LineEditorTest, CursorAndEditingKeys) {
    const std::string right = ext(SCAN_RIGHT), left = ext(SCAN_LEFT);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{ext(SCAN_DELETE), ENTER}, "bcdef"},
        {{right, right, ext(SCAN_DELETE), ENTER}, "abdef"},
        {{"\t", "X", ENTER}, "abcdef  X"},
        {{"\t", "\t", "X", ENTER}, "abcdef   X"},
        {{"\t", ext(SCAN_SHIFT_TAB), ext(SCAN_SHIFT_TAB), "X", ENTER}, "Xbcdef"},
        {{left, "X", ENTER}, "Xbcdef"},
        {{ext(SCAN_CTRL_RIGHT), "X", ENTER}, "abcdefX"},
        {{ext(SCAN_CTRL_RIGHT), ext(SCAN_CTRL_LEFT), "X", ENTER}, "Xbcdef"},
        {{ext(SCAN_ALT_U), ENTER}, "ABCDEF"},
        {{ext(SCAN_ALT_U), ext(SCAN_ALT_L), ENTER}, "abcdef"},
        {{ext(SCAN_CTRL_END), ENTER}, ""},
        {{"X", "Y", ext(SCAN_CTRL_HOME), "Z", ENTER}, "Zbcdef"},
        {{ext(SCAN_F1), "\x01", "\x7f", ENTER}, "abcdef"},
    };
    for (const auto& [typed, want] : cases) EXPECT_EQ(edit("abcdef", 1, 10, typed), want) << want;
}

TEST_F(LineEditorTest, TheAltArrowsNudgeAPlayingDiscWithoutLeavingTheField) {
    PlayerState& p = app().player;
    DriverService& drives = app().dev.drives;
    auto now_frames = [&] {
        CdPosition position;
        cd_read_position(drives, p.drive, position, p.toc);
        return position.disc_frames;
    };
    // No time passes before the first wait, so the nudge starts from the position read here.
    p.current_track = 3;
    play_current(app());
    int32_t before = now_frames();
    EXPECT_EQ(edit("abc", 1, 10, {ext(SCAN_ALT_RIGHT), "", "X", ENTER}, "", false), "Xbc");
    ASSERT_GE(seen.size(), 1u);
    EXPECT_NEAR(seen[0].disc_frames - before, 300, 10);
    seen.clear();
    before = now_frames();
    edit("abc", 1, 10, {ext(SCAN_ALT_LEFT), "", ENTER}, "", false);
    EXPECT_NEAR(seen[0].disc_frames - before, -300, 10);

    edit("abc", 1, 10, {ext(SCAN_ALT_UP), ENTER});
    EXPECT_TRUE(cd_status_flags(drives, p.drive) & CD_STATUS_PAUSED);
    edit("abc", 1, 10, {ext(SCAN_ALT_UP), ENTER});
    EXPECT_TRUE(cd_status_flags(drives, p.drive) & CD_STATUS_PLAYING);

    // Not before the start of the disc.
    p.current_track = 1;
    play_current(app());
    seen.clear();
    edit("abc", 1, 10, {ext(SCAN_ALT_LEFT), "", ENTER}, "", false);
    EXPECT_GE(seen[0].disc_frames, 0);
    EXPECT_LT(seen[0].disc_frames, 10);
    seen.clear();
    edit("abc", 1, 10, {ext(SCAN_ALT_RIGHT), ext(SCAN_ALT_RIGHT), ext(SCAN_ALT_DOWN), "", ENTER}, "", false);
    EXPECT_LT(seen[0].disc_frames, 10) << "Alt-Down plays the current track from its start";
    EXPECT_TRUE(cd_status_flags(drives, p.drive) & CD_STATUS_PLAYING);
}

TEST_F(LineEditorTest, ThePanelKeepsMovingWhileTheFieldWaitsWithoutSpinning) {
    PlayerState& p = app().player;
    p.current_track = 1;
    play_current(app());
    const std::vector<std::string> pauses(5, "");
    std::vector<std::string> typed = pauses;
    typed.push_back(ENTER);
    edit("abc", 1, 10, typed);
    ASSERT_EQ(seen.size(), 6u);
    // Each wait lasts until the next panel refresh is due, a second, and every refresh reads
    // the drive again.
    EXPECT_NEAR(d.input.waited, 6.0, 0.1);
    EXPECT_NEAR(seen[5].disc_frames - seen[0].disc_frames, 5 * 75, 10);
    EXPECT_NE(seen[5].panel, seen[0].panel);
}


TEST_F(LineEditorTest, TypedCharactersOfAnyScriptEnterWholeAndTheFieldCountsColumns) {
    const std::string left = ext(SCAN_LEFT), right = ext(SCAN_RIGHT), del = ext(SCAN_DELETE);
    struct Case {
        const char* what;
        std::string text;
        int16_t width;
        std::vector<std::string> keys;
        std::string want;
    };
    const Case cases[] = {
        {"Cyrillic typed", "", 10, {"\u0401", "\u043B", "\u043A", "\u0430", ENTER}, "\u0401\u043B\u043A\u0430"},
        {"a wide character takes two columns", "", 5, {"\u6771", "\u4EAC", "\u90FD", ENTER}, "\u6771\u4EAC"},
        {"Backspace takes a whole wide character", "\u6771\u4EAC\u90FD", 10, {right, right, BACKSPACE, ENTER},
         "\u6771\u90FD"},
        {"Delete too", "\u6771\u4EAC\u90FD", 10, {right, del, ENTER}, "\u6771\u90FD"},
        {"overwrite replaces one character", "\u6771\u4EAC", 10, {right, "x", ENTER}, "\u6771x"},
        {"a mark typed after its letter joins it", "", 10, {"e", "\u0301", "x", ENTER}, "\u00E9x"},
        {"a letter with its marks is one step", "a\u0301\u0302bc", 10, {right, BACKSPACE, ENTER}, "bc"},
        {"an emoji sequence is one step", "\U0001F469\U0001F3FD\u200D\U0001F3A4z", 10, {right, "Y", ENTER},
         "\U0001F469\U0001F3FD\u200D\U0001F3A4Y"},
        {"Left and Right move by character", "\u6771\u4EACab", 10, {right, right, right, left, "Z", ENTER},
         "\u6771\u4EACZb"},
    };
    for (const Case& c : cases) {
        seen.clear();
        EXPECT_EQ(edit(c.text, 1, c.width, c.keys), c.want) << c.what;
        EXPECT_LE(text_columns(c.want), c.width) << c.what;
    }
}

TEST_F(LineEditorTest, TheCursorStandsOnTheColumnOfItsCharacter) {
    const std::string right = ext(SCAN_RIGHT);
    edit("\u6771\u4EACab", 5, 10, {right, "", right, "", right, "", ENTER});
    ASSERT_EQ(seen.size(), 4u);
    const int16_t columns[] = {5, 7, 9, 10};  // 東 at 5-6, 京 at 7-8, a at 9, b at 10
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(seen[k].cursor_column, columns[k]) << k;
    EXPECT_EQ(screen_cell(app().screen, ROW, 5).glyph(), "\u6771");
    EXPECT_EQ(screen_cell(app().screen, ROW, 6).width, CELL_RIGHT_HALF);
    // The end of a full field of wide characters: the cursor stays on the last one.
    seen.clear();
    edit("\u6771\u4EAC", 5, 4, {right, right, right, "", ENTER});
    EXPECT_EQ(seen.back().cursor_column, 7);
}

TEST_F(LineEditorTest, APasteOfPathologicalTextIsCutAtTheFieldsColumns) {
    std::string emoji;
    for (int k = 0; k < 10000; ++k) emoji += "\U0001F600";
    state().clipboard = emoji;
    const std::string got = edit("", -1, 20, {ext(SCAN_ALT_V), ENTER});
    EXPECT_EQ(got, emoji.substr(0, 10 * 4));
}
