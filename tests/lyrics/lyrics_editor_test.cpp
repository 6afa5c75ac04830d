#include "lyrics/lyrics_editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/lyrics_file.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "support/clocked_input.hpp"
#include "support/lyric_fixtures.hpp"
#include "tui/input.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b", CTRL_ENTER = "\n";
const std::string DOWN = extended_key(SCAN_DOWN), UP = extended_key(SCAN_UP), HOME = extended_key(SCAN_HOME),
                  END = extended_key(SCAN_END), PAGE_UP = extended_key(SCAN_PAGE_UP),
                  PAGE_DOWN = extended_key(SCAN_PAGE_DOWN), RIGHT = extended_key(SCAN_RIGHT),
                  ALT_I = extended_key(SCAN_ALT_I), ALT_D = extended_key(SCAN_ALT_D), ALT_T = extended_key(SCAN_ALT_T),
                  ALT_B = extended_key(SCAN_ALT_B), ALT_C = extended_key(SCAN_ALT_C);

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void set_line(LyricStore& store, int k, const std::string& text, int32_t time = NO_TIME) {
    store.text[static_cast<size_t>(k)] = text;
    store.time[static_cast<size_t>(k)] = time;
}

// Lines "L1".."Ln" timed 100 × k, counted.
void numbered_lines(LyricStore& store, int n) {
    for (int k = 1; k <= n; ++k) set_line(store, k, "L" + std::to_string(k), 100 * k);
    store.count = static_cast<int16_t>(n);
}

std::vector<std::string> texts(const LyricStore& store, int from, int to) {
    std::vector<std::string> out;
    for (int k = from; k <= to; ++k) out.push_back(store.text[static_cast<size_t>(k)]);
    return out;
}

std::vector<std::string> repeat(const std::string& key, int times) { return std::vector<std::string>(static_cast<size_t>(times), key); }

struct LyricsEditorTest : ::testing::Test {
    DialogRig d{"{dir}/three.disc"};
    LyricStore store;
    std::filesystem::path track_file;

    void SetUp() override {
        d.rig.write_file("three.disc", THREE_TRACK_DISC);
        d.start();
        app().disc.disc_title = "Disc Title";
        app().disc.track_titles[1] = "First Song";
        app().player.current_track = 1;
        app().player.display_mode = MODE_LYRICS;
        store.lyrics_track = 1;
        track_file = d.rig.dir / (std::string("CD") + THREE_TRACK_IDNUM + ".T01");
    }
    App& app() { return *d.app; }
    // Runs the editor on the keys given, in order; each string is one key, or typed text.
    void edit(const std::vector<std::vector<std::string>>& script) {
        for (const auto& part : script)
            for (const auto& key : part) d.input.keys.push_back(key);
        edit_lyrics(app(), store);
        EXPECT_TRUE(d.input.keys.empty()) << "keys left over: the editor ended early";
    }
    static std::vector<std::string> typed(const std::string& text) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        return keys;
    }
};
}  // namespace

TEST_F(LyricsEditorTest, TwoTypedLinesAreSavedUnderTheHeaderOnEsc) {
    edit({typed("Hello"), {ENTER}, typed("World"), {ESC}});
    EXPECT_EQ(read_bytes(track_file), "; TITLE: First Song\r\n; CD   : Disc Title\r\n; ------\r\nHello\r\nWorld\r\n");
    EXPECT_EQ(store.count, 2);
    EXPECT_TRUE(app().player.redraw);
}

TEST_F(LyricsEditorTest, AStoreWithoutLyricsStartsEmptyAndEscWritesNothing) {
    set_line(store, 1, "Lyrics not available CD027000.T01", 0);
    store.count = 1;
    store.placeholder = true;
    edit({{ESC}});
    EXPECT_EQ(store.text[1], "");
    EXPECT_EQ(store.time[1], NO_TIME);
    EXPECT_EQ(store.time[0], 1);
    EXPECT_FALSE(std::filesystem::exists(track_file));
}

TEST_F(LyricsEditorTest, ShowsTheLineNumberAndEditsEachLineInItsRow) {
    numbered_lines(store, 3);
    std::vector<std::string> shown;
    d.input.on_wait = [&] { shown.push_back(screen_row_codes(app().screen, 2).substr(72, 8)); };
    // A wait in each field shows what the field's pass drew.
    edit({{"", DOWN, "", DOWN, ""}, typed("x"), {ESC}});
    EXPECT_EQ(shown, (std::vector<std::string>{"Line:  1", "Line:  2", "Line:  3"}));
    EXPECT_EQ(texts(store, 1, 3), (std::vector<std::string>{"L1", "L2", "x3"}));
    EXPECT_EQ(screen_row_codes(app().screen, 2).substr(72, 8), "Line:  3");
}

TEST_F(LyricsEditorTest, PagingHomeAndEndPlaceTheCurrentLine) {
    struct Case {
        std::vector<std::string> keys;
        int line;        // where the typed X lands
        int first_line;  // the window's first line then
    };
    const std::vector<Case> cases = {
        {{PAGE_DOWN}, 18, 18},
        {{PAGE_DOWN, PAGE_DOWN, PAGE_UP}, 18, 18},
        {{PAGE_UP}, 1, 1},
        {repeat(DOWN, 17), 18, 2},
        {{PAGE_DOWN, HOME}, 1, 1},
        {{END}, 30, 14},
        {{END, UP, UP}, 28, 14},
        {repeat(PAGE_DOWN, 40), MAX_LYRIC_LINES, MAX_LYRIC_LINES - 17 + 1},
    };
    for (const Case& c : cases) {
        lyric_store_clear(store);
        numbered_lines(store, 2);
        set_line(store, 30, "thirty", 3000);
        store.count = 30;
        edit({c.keys, typed("X"), {ESC}});
        EXPECT_EQ(store.text[static_cast<size_t>(c.line)].substr(0, 1), "X") << c.line;
        EXPECT_EQ(app().views.first_line, c.first_line) << c.line;
    }
}

TEST_F(LyricsEditorTest, InsertOpensAnEmptyLineThatKeepsTheTimeStandingThere) {
    numbered_lines(store, 5);
    set_line(store, MAX_LYRIC_LINES, "pushed out", 7);
    edit({{DOWN, DOWN, ALT_I}, typed("new"), {ESC}});
    EXPECT_EQ(texts(store, 1, 6), (std::vector<std::string>{"L1", "L2", "new", "L3", "L4", "L5"}));
    EXPECT_EQ(store.time[3], 300);
    EXPECT_EQ(store.time[4], 300);
    EXPECT_EQ(store.time[6], 500);
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "");
}

TEST_F(LyricsEditorTest, AltDOnLine500LeavesItEmptyAndUntimed) {
    numbered_lines(store, 3);
    set_line(store, MAX_LYRIC_LINES - 1, "next to last", 4990);
    set_line(store, MAX_LYRIC_LINES, "last", 5000);
    store.count = MAX_LYRIC_LINES;
    edit({{END, ALT_D, ESC}});
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "");
    EXPECT_EQ(store.time[MAX_LYRIC_LINES], NO_TIME);
    EXPECT_EQ(store.text[MAX_LYRIC_LINES - 1], "next to last");
    EXPECT_EQ(app().views.first_line, MAX_LYRIC_LINES - 17 + 1);
    EXPECT_EQ(store.count, MAX_LYRIC_LINES - 1);
}

TEST_F(LyricsEditorTest, AltDPullsTheLinesBelowUp) {
    numbered_lines(store, 4);
    set_line(store, MAX_LYRIC_LINES, "last", 5000);
    edit({{DOWN, ALT_D, ESC}});
    EXPECT_EQ(texts(store, 1, 3), (std::vector<std::string>{"L1", "L3", "L4"}));
    EXPECT_EQ(store.time[2], 300);
    EXPECT_EQ(store.text[MAX_LYRIC_LINES - 1], "last");
    EXPECT_EQ(store.time[MAX_LYRIC_LINES - 1], 5000);
    EXPECT_EQ(store.time[MAX_LYRIC_LINES], NO_TIME);
}

TEST_F(LyricsEditorTest, BlockCopyWithReversedMarksCopiesTheBlockInOrderUntimed) {
    numbered_lines(store, 8);
    // Top at 7, bottom at 5, then copy at line 2.
    edit({repeat(DOWN, 6), {ALT_T, UP, UP, ALT_B, UP, UP, UP, ALT_C, ESC}});
    EXPECT_EQ(texts(store, 1, 11),
              (std::vector<std::string>{"L1", "L5", "L6", "L7", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}));
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(store.time[static_cast<size_t>(k)], NO_TIME) << k;
    EXPECT_EQ(store.time[5], 200);
    EXPECT_EQ(store.time[11], 800);
    EXPECT_EQ(store.block_start, 0);
    EXPECT_EQ(store.block_end, 0);
}

TEST_F(LyricsEditorTest, BlockCopyInsideTheBlockCopiesTheLinesAsTheyStoodBefore) {
    numbered_lines(store, 6);
    // Block 2..4, copied at line 3.
    edit({{DOWN, ALT_T, DOWN, DOWN, ALT_B, UP, ALT_C, ESC}});
    EXPECT_EQ(texts(store, 1, 9), (std::vector<std::string>{"L1", "L2", "L2", "L3", "L4", "L3", "L4", "L5", "L6"}));
}

TEST_F(LyricsEditorTest, BlockCopyWithAMarkUnsetBeepsAndChangesNothing) {
    numbered_lines(store, 4);
    edit({{DOWN, ALT_T, DOWN, ALT_C, ESC}});
    EXPECT_EQ(d.rig.display.bells, 1);
    EXPECT_EQ(texts(store, 1, 5), (std::vector<std::string>{"L1", "L2", "L3", "L4", ""}));
}

TEST_F(LyricsEditorTest, TheBlockShowsYellowOnRedWhileMarked) {
    numbered_lines(store, 4);
    std::vector<uint8_t> seen;
    const int row = app().layout.work_top + 1;
    d.input.on_wait = [&] { seen.push_back(screen_cell(app().screen, row, 3).attr); };
    edit({{DOWN, ALT_T, ALT_B, DOWN, "", ESC}});
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x4E}));
}

TEST_F(LyricsEditorTest, CtrlEnterSplitsTheLineAtTheCursorIntoANewLine) {
    set_line(store, 1, "Hello world", 100);
    set_line(store, 2, "Next", 200);
    store.count = 2;
    edit({repeat(RIGHT, 6), {CTRL_ENTER}, typed(">"), {ESC}});
    EXPECT_EQ(texts(store, 1, 3), (std::vector<std::string>{"Hello", ">orld", "Next"}));
    EXPECT_EQ(store.time[2], 200);
    EXPECT_EQ(store.time[3], 200);
}

TEST_F(LyricsEditorTest, CtrlEnterOnTheLastLineJoinsTheTailAgain) {
    numbered_lines(store, 2);
    set_line(store, MAX_LYRIC_LINES, "abcdef", 5000);
    edit({{END, RIGHT, RIGHT, RIGHT, CTRL_ENTER, ESC}});
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "abcdef");
}

TEST_F(LyricsEditorTest, WithoutADiscTheFileNameIsAsked) {
    app().disc.idnum.clear();
    std::vector<std::string> rows;
    d.input.on_wait = [&] {
        rows.push_back(d.row(app().layout.work_top + 5));
        rows.push_back(d.row(app().layout.work_top + 7));
    };
    edit({typed("Hello"), {ENTER}, typed("World"), {ESC, ""}, typed("SONG.TXT"), {ENTER}});
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].substr(1, 67), "No CD in the drive! Please enter a filename (or press ESC to abort)");
    EXPECT_EQ(rows[1].substr(1, 10), "Filename: ");
    const std::string written = read_bytes(d.rig.dir / "SONG.TXT");
    EXPECT_NE(written.find("\r\nHello\r\nWorld\r\n"), std::string::npos) << written;
}

TEST_F(LyricsEditorTest, WithoutADiscEscAtTheFileNameSavesNothing) {
    app().disc.idnum.clear();
    const auto before = std::distance(std::filesystem::directory_iterator(d.rig.dir), {});
    edit({typed("Hello"), {ENTER}, typed("World"), {ESC, ESC}});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.rig.dir), {}), before);
    EXPECT_EQ(store.text[2], "World");
}

TEST(LyricLines, InsertingPushesTheLastLinesOutAndMovesTheMarksAfterIt) {
    LyricStore store;
    numbered_lines(store, 5);
    set_line(store, MAX_LYRIC_LINES - 1, "y", 1);
    set_line(store, MAX_LYRIC_LINES, "z", 2);
    store.block_start = 2;
    store.block_end = 4;
    insert_lyric_lines(store, 3, 2);
    EXPECT_EQ(texts(store, 1, 7), (std::vector<std::string>{"L1", "L2", "", "", "L3", "L4", "L5"}));
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "");
    EXPECT_EQ(store.block_start, 2);
    EXPECT_EQ(store.block_end, 6);
    // Nothing beyond the last line.
    insert_lyric_lines(store, MAX_LYRIC_LINES + 1, 1);
    EXPECT_EQ(store.text[1], "L1");
}

TEST(LyricLines, DeletingMovesTheMarksAfterTheLine) {
    LyricStore store;
    numbered_lines(store, 6);
    store.block_start = 2;
    store.block_end = 5;
    delete_lyric_line(store, 3);
    EXPECT_EQ(store.block_start, 2);
    EXPECT_EQ(store.block_end, 4);
    EXPECT_EQ(texts(store, 1, 5), (std::vector<std::string>{"L1", "L2", "L4", "L5", "L6"}));
}

TEST(LyricLines, ABlockCopiedNearTheEndLosesWhatPassesLine500) {
    LyricStore store;
    numbered_lines(store, 3);
    store.block_start = 1;
    store.block_end = 3;
    ASSERT_TRUE(copy_lyric_block(store, MAX_LYRIC_LINES - 1));
    EXPECT_EQ(store.text[MAX_LYRIC_LINES - 1], "L1");
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "L2");
    EXPECT_EQ(store.block_start, 1);
    EXPECT_EQ(store.block_end, 3);
}

TEST_F(LyricsEditorTest, OneTypedLineIsSavedAndMarksTheTrackAsHavingLyrics) {
    app().disc.has_lyrics[1] = 0;
    app().player.redraw = false;
    edit({typed("Only line"), {ESC}});
    EXPECT_EQ(read_bytes(track_file), "; TITLE: First Song\r\n; CD   : Disc Title\r\n; ------\r\nOnly line\r\n");
    EXPECT_EQ(app().disc.has_lyrics[1], 1);  // the track list's "*" and the grid's dot at once
    EXPECT_TRUE(app().player.redraw);
}

TEST_F(LyricsEditorTest, ASingleLineOfLyricsOpensWithItsLine) {
    set_line(store, 1, "Hum", 300);
    store.count = 1;
    edit({{ESC}});
    EXPECT_EQ(store.text[1], "Hum");
    EXPECT_EQ(read_bytes(track_file), "; TITLE: First Song\r\n; CD   : Disc Title\r\n; ------\r\n     300 Hum\r\n");
}

TEST_F(LyricsEditorTest, CopiedLinesReadBackUntimedAndTheUntimedFirstLineKeepsTheOthersTimes) {
    set_line(store, 1, "intro");  // untimed, before the song begins
    set_line(store, 2, "sung", 450);
    set_line(store, 3, "later", 900);
    store.count = 3;
    // Line 2 copied after line 3: the copy has no time.
    edit({{DOWN, ALT_T, ALT_B, DOWN, DOWN, ALT_C, ESC}});
    const std::string bytes = read_bytes(track_file);
    EXPECT_EQ(bytes, "; TITLE: First Song\r\n; CD   : Disc Title\r\n; ------\r\n  999999 intro\r\n     450 sung\r\n"
                     "     900 later\r\n  999999 sung\r\n");
    LyricStore read;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    size_t next = 0;
    read_lyric_lines(read, lines, next, false);
    ASSERT_EQ(read.count, 4);
    const int32_t times[] = {NO_TIME, 450, 900, NO_TIME};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(read.time[static_cast<size_t>(k)], times[k - 1]) << k;
}

TEST_F(LyricsEditorTest, SavingOverAFileLongerThanTheStoreAsksFirst) {
    for (const std::string answer : {"N", "Y"}) {
        std::vector<std::string> lines(600);
        for (size_t k = 0; k < lines.size(); ++k) lines[k] = "line " + std::to_string(k + 1);
        std::ofstream(track_file, std::ios::binary) << "600 lines\r\n";
        size_t next = 0;
        read_lyric_lines(store, lines, next, false);
        edit({{ESC, answer}});
        const std::string bytes = read_bytes(track_file);
        if (answer == "N") {
            EXPECT_EQ(bytes, "600 lines\r\n");  // kept as it was
        } else {
            EXPECT_NE(bytes.find("line 500\r\n"), std::string::npos);
            EXPECT_EQ(bytes.find("line 501"), std::string::npos);
        }
    }
}
