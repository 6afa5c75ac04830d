#include "lyrics/lyric_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_text.hpp"
#include "library/lyrics_file.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "support/clocked_input.hpp"
#include "support/lyric_fixtures.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b";

void set_line(LyricStore& store, int k, const std::string& text, int32_t time = NO_TIME) {
    store.text[static_cast<size_t>(k)] = text;
    store.time[static_cast<size_t>(k)] = time;
}

struct LyricSaveTest : ::testing::Test {
    LyricRig r;
    LyricStore& store = r.store;
    std::filesystem::path default_file;
    void SetUp() override {
        r.app().disc.disc_title = "Disc Title";
        r.app().disc.track_titles[2] = "Second Song";
        r.player().current_track = 2;
        store.lyrics_track = 2;
        default_file = r.v.rig.dir / "CD027000.T02";
    }
};
}  // namespace

TEST(LyricStoreClear, EmptiesEveryLineAndLeavesOneCounted) {
    LyricStore store;
    set_line(store, 0, "zero", 5);
    set_line(store, 7, "seven", 700);
    set_line(store, MAX_LYRIC_LINES, "last", 9);
    store.count = 7;
    lyric_store_clear(store);
    for (int k = 0; k <= MAX_LYRIC_LINES; ++k) {
        EXPECT_EQ(store.text[static_cast<size_t>(k)], "") << k;
        EXPECT_EQ(store.time[static_cast<size_t>(k)], k == 0 ? 1 : NO_TIME) << k;
    }
    EXPECT_EQ(store.count, 1);
}

TEST(LyricStoreClear, ANewStoreIsAlreadyClear) {
    const LyricStore store;
    EXPECT_EQ(store.time[0], 1);
    EXPECT_EQ(store.time[1], NO_TIME);
    EXPECT_EQ(store.time[MAX_LYRIC_LINES], NO_TIME);
    EXPECT_EQ(store.count, 1);
    EXPECT_EQ(store.lyrics_track, LYRICS_RELOAD);
}

TEST(LyricStoreLines, LinesOutsideTheStoreAreEmptyAndUntimed) {
    LyricStore store;
    set_line(store, MAX_LYRIC_LINES, "last", 42);
    EXPECT_EQ(lyric_time(store, MAX_LYRIC_LINES), 42);
    EXPECT_EQ(lyric_text(store, MAX_LYRIC_LINES), "last");
    for (int k : {-2, -1, MAX_LYRIC_LINES + 1, MAX_LYRIC_LINES + 2}) {
        EXPECT_EQ(lyric_time(store, k), NO_TIME) << k;
        EXPECT_EQ(lyric_text(store, k), "") << k;
    }
}

TEST(LyricStoreLines, TheLastLineIsTheLastWithTextOnceTrimmed) {
    LyricStore store;
    EXPECT_EQ(last_lyric_line(store), 0);
    set_line(store, 3, "three");
    set_line(store, 9, " \t\x01 ");
    EXPECT_EQ(last_lyric_line(store), 3);
    set_line(store, MAX_LYRIC_LINES, " x");
    EXPECT_EQ(last_lyric_line(store), MAX_LYRIC_LINES);
}

TEST_F(LyricSaveTest, OneLineIsWrittenButNoneOrTheNoLyricsLineIsNot) {
    lyric_store_clear(store);
    save_lyrics(r.app(), store, "");
    EXPECT_FALSE(std::filesystem::exists(default_file));
    EXPECT_EQ(store.count, 0);
    set_line(store, 1, "Lyrics not available (CD027000.T02)");
    store.placeholder = true;
    save_lyrics(r.app(), store, "");
    EXPECT_FALSE(std::filesystem::exists(default_file));
    lyric_store_clear(store);
    set_line(store, 1, "only line", 150);
    set_line(store, 2, "   ");
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(default_file),
              lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------", "     150 only line"}));
    EXPECT_EQ(store.count, 1);
}

TEST_F(LyricSaveTest, LinesWithoutAnyTimeAreWrittenUnderTheHeaderWithoutTheTimeColumn) {
    set_line(store, 1, "First line  ");
    set_line(store, 2, "Second line");
    set_line(store, 3, "");
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(default_file),
              lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------", "First line", "Second line"}));
    EXPECT_EQ(store.count, 2);
}

TEST_F(LyricSaveTest, TheTimeColumnIsWrittenForEveryLineWhenLineOneHasATime) {
    set_line(store, 1, "One", 150);
    set_line(store, 2, "", 150);
    set_line(store, 3, "Three\t ", NO_TIME);
    set_line(store, 4, "Four", 12345678);
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(default_file), lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------",
                                                    "     150 One", "     150 ", "  999999 Three", "12345678 Four"}));
}

TEST_F(LyricSaveTest, AnyTimedLineKeepsTheTimeColumnThoughLineOneHasNone) {
    set_line(store, 1, "One", NO_TIME);
    set_line(store, 2, "Two", 300);
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(default_file), lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------",
                                                    "  999999 One", "     300 Two"}));
    set_line(store, 1, "One", 0);
    set_line(store, 2, "Two", NO_TIME);
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(default_file),
              lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------", "One", "Two"}));
}

TEST_F(LyricSaveTest, TheCatalogIsSavedWithoutHeaderOrTimes) {
    r.player().display_mode = MODE_CATALOG;
    set_line(store, 1, "001. CD027000.CD    Disc Title", 150);
    set_line(store, 2, "002. CD027000.T02   Second Song", 150);
    const std::string name = (r.v.rig.dir / "CATALOG.TXT").string();
    save_lyrics(r.app(), store, name);
    EXPECT_EQ(file_bytes(name), lyric_file({"001. CD027000.CD    Disc Title", "002. CD027000.T02   Second Song"}));
    EXPECT_FALSE(std::filesystem::exists(default_file));
}

TEST_F(LyricSaveTest, TheDefaultNameReplacesTheTracksFileHoweverItIsCased) {
    const std::filesystem::path lower = r.v.rig.dir / "cd027000.t02";
    r.v.rig.write_file("cd027000.t02", "old\r\n");
    set_line(store, 1, "One");
    set_line(store, 2, "Two");
    save_lyrics(r.app(), store, "");
    EXPECT_EQ(file_bytes(lower), lyric_file({"; TITLE: Second Song", "; CD   : Disc Title", "; ------", "One", "Two"}));
    EXPECT_FALSE(std::filesystem::exists(default_file));
}

TEST_F(LyricSaveTest, ShowsWhereTheLyricsGoAndPausesASecond) {
    set_line(store, 1, "One");
    set_line(store, 2, "Two");
    const double before = r.clock().seconds;
    save_lyrics(r.app(), store, "");
    EXPECT_DOUBLE_EQ(r.clock().seconds - before, 1.0);
    const std::string shown = "Filename: " + default_file.string();
    EXPECT_EQ(r.cells(10, 2, static_cast<int>(shown.size())), shown);
    // "Saving..." is the large title: its first glyph row starts at row 5, column 2.
    EXPECT_NE(r.cells(5, 2, 20), std::string(20, ' '));
}

TEST_F(LyricSaveTest, AStoreWaitingForItsLoadSavesAsTheCurrentTrack) {
    store.lyrics_track = LYRICS_RELOAD;
    set_line(store, 1, "One");
    set_line(store, 2, "Two");
    save_lyrics(r.app(), store, "");
    EXPECT_TRUE(std::filesystem::exists(default_file));
}

namespace {
struct NoDiscLyricSaveTest : ::testing::Test {
    DialogRig d{"empty"};
    LyricStore store;
    void SetUp() override {
        d.start();
        set_line(store, 1, "One");
        set_line(store, 2, "Two");
    }
    void type(std::initializer_list<std::string> keys) {
        d.input.keys.push_back("");
        for (const auto& key : keys) d.input.keys.push_back(key);
    }
};
}  // namespace

TEST_F(NoDiscLyricSaveTest, AsksForAFileName) {
    ASSERT_TRUE(d.app->disc.idnum.empty());
    std::string question;
    d.input.on_wait = [&] {
        if (question.empty()) question = d.row(d.app->layout.work_top + 5) + "|" + d.row(d.app->layout.work_top + 7);
    };
    type({"m", "y", ".", "t", "x", "t", ENTER});
    save_lyrics(*d.app, store, "");
    EXPECT_NE(question.find("No CD in the drive! Please enter a filename (or press ESC to abort)"), std::string::npos)
        << question;
    EXPECT_NE(question.find("| Filename: "), std::string::npos) << question;
    EXPECT_EQ(file_bytes(d.rig.dir / "my.txt"), lyric_file({"; TITLE: ", "; CD   : ", "; ------", "One", "Two"}));
}

TEST_F(NoDiscLyricSaveTest, EscOrAnEmptyNameCancels) {
    for (const auto& keys : {std::vector<std::string>{"a", ESC}, std::vector<std::string>{ENTER}}) {
        d.input.keys.push_back("");
        for (const auto& key : keys) d.input.keys.push_back(key);
        save_lyrics(*d.app, store, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(d.rig.dir)) << std::filesystem::directory_iterator(d.rig.dir)->path();
}

namespace {
struct LyricWindowTest : ::testing::Test {
    LyricRig r;
    LyricStore& store = r.store;
    void SetUp() override {
        lyric_store_clear(store);
        set_line(store, 1, "untimed");
        set_line(store, 2, "at two seconds", 150);
        set_line(store, 3, "at four seconds", 300);
        set_line(store, 4, std::string(90, 'x'), 450);
        store.count = 4;
    }
};
}  // namespace

TEST_F(LyricWindowTest, DrawsTheGutterAndTheTextAndBlanksBelowTheLastLine) {
    r.player().display_mode = MODE_KARAOKE;
    r.v.mark(9, 80, "#");
    draw_lyric_window(r.app(), store, 1);
    EXPECT_EQ(r.cells(4, 1, 79), ". " + std::string("untimed").append(70, ' '));
    EXPECT_EQ(r.cells(5, 1, 16), "  at two seconds");
    EXPECT_EQ(r.cells(7, 1, 79), "  " + std::string(77, 'x'));
    for (int row = 8; row <= 20; ++row) EXPECT_EQ(r.cells(row, 1, 80), std::string(80, ' ')) << row;
    EXPECT_EQ(r.attr(5, 3), 0x07);
}

TEST_F(LyricWindowTest, TheLyricsViewPointsAtTheLineBeingSung) {
    r.player().display_mode = MODE_LYRICS;
    r.player().track_offset = 200;
    draw_lyric_window(r.app(), store, 2);
    EXPECT_EQ(r.ch(4, 1), 16);
    EXPECT_EQ(r.attr(4, 1), 0x02);
    EXPECT_EQ(r.cells(5, 1, 2), "  ");
    r.player().display_mode = MODE_KARAOKE;
    draw_lyric_window(r.app(), store, 2);
    EXPECT_EQ(r.cells(4, 1, 2), "  ");
}

TEST_F(LyricWindowTest, TheBlockIsYellowOnRedAndTheCatalogLightsUpTheCurrentDisc) {
    // The same marks in the catalog, which shows its own colours instead.
    store.block_start = 2;
    store.block_end = 3;
    set_line(store, 5, "001. CD027000.CD    Disc", 0);
    set_line(store, 6, "002. CD027000.T02   Song", 0);
    set_line(store, 7, "003. CD999999.T02   Other", 0);
    store.count = 7;
    r.player().current_track = 2;
    struct Case {
        int16_t mode;
        int row, column;
        uint8_t attr;
    };
    const Case cases[] = {{MODE_LYRICS, 4, 3, 0x07},  {MODE_LYRICS, 5, 3, 0x4E},  {MODE_LYRICS, 6, 79, 0x4E},
                          {MODE_LYRICS, 7, 3, 0x07},  {MODE_CATALOG, 5, 3, 0x07}, {MODE_CATALOG, 8, 3, 0x0F},
                          {MODE_CATALOG, 9, 3, 0x0E}, {MODE_CATALOG, 10, 3, 0x07}};
    for (const Case& c : cases) {
        r.player().display_mode = c.mode;
        draw_lyric_window(r.app(), store, 1);
        EXPECT_EQ(r.attr(c.row, c.column), c.attr) << c.mode << " row " << c.row;
    }
    EXPECT_EQ(r.cells(8, 1, 2), "  ");
}

TEST_F(LyricSaveTest, EveryCodePageCharacterOfALyricLineSurvivesASaveAsUtf8) {
    std::string codes;
    for (int code = 1; code <= 255; ++code) codes += static_cast<char>(code);
    const std::string all = "A" + cp437_to_utf8(codes) + "Z";  // trailing blanks would be trimmed
    set_line(store, 1, all);
    set_line(store, 2, "second");
    save_lyrics(r.app(), store, "");
    const std::string bytes = file_bytes(default_file);
    EXPECT_TRUE(is_valid_utf8(bytes));
    size_t next = 0;
    LyricStore read;
    read_lyric_lines(read, read_library_text(default_file.string()), next, false);
    ASSERT_EQ(read.count, 2);  // no character split the line
    EXPECT_EQ(read.text[1], all);
    EXPECT_EQ(read.text[2], "second");
}

TEST_F(LyricSaveTest, WordTimesSurviveASaveAndTheFileStillReadsByTheOldRules) {
    set_line(store, 1, "Hel-lo big world", 150);
    store.words[1] = {0, 15, NO_TIME, 60};
    set_line(store, 2, "No words here", 600);
    set_line(store, 3, "Two words", 900);
    store.words[3] = {0, 20};
    save_lyrics(r.app(), store, "");
    const std::vector<std::string> file = read_library_text(default_file.string());
    EXPECT_EQ(file[4], ";WORDS: 0 15 - 60");

    LyricStore loaded;
    size_t next = 0;
    read_lyric_lines(loaded, file, next, false);
    ASSERT_EQ(loaded.count, 3);
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(loaded.text[k], store.text[k]) << k;
        EXPECT_EQ(loaded.time[k], store.time[k]) << k;
        EXPECT_EQ(loaded.words[k], store.words[k]) << k;
    }

    // A reader that knows nothing of words skips every ";" line and finds the same lines and times.
    std::vector<std::string> old_reader;
    for (const std::string& line : file)
        if (line.empty() || line[0] != ';') old_reader.push_back(line);
    ASSERT_EQ(old_reader.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(old_reader[k], timed_line(store.time[k + 1], store.text[k + 1])) << k;
}

TEST(LyricWords, StartAfterBlanksAndAtSyllablesAndAreSungInTurn) {
    const std::pair<const char*, std::vector<size_t>> cases[] = {
        {"Hel-lo big  world", {0, 4, 7, 12}},
        {" -a- b--c", {2, 5, 8}},
        {"", {}},
        {".", {0}},
        {"say it @ hidden words", {0, 4}},  // "@" ends the shown text
    };
    for (const auto& [text, starts] : cases) EXPECT_EQ(lyric_word_starts(text), starts) << text;

    LyricStore store;
    set_line(store, 1, "Hel-lo big world", 150);
    store.words[1] = {0, 15, NO_TIME, 60};
    const std::pair<int32_t, size_t> sung[] = {{149, 0}, {150, 1}, {165, 3}, {209, 3}, {210, 4}};
    for (const auto& [offset, words] : sung) EXPECT_EQ(words_sung(store, 1, offset), words) << offset;
    const std::pair<size_t, size_t> shown[] = {{0, 0}, {1, 3}, {2, 6}, {3, 10}, {4, 15}};
    for (const auto& [words, length] : shown) EXPECT_EQ(sung_length(store.text[1], words), length) << words;
    // Edited to another number of words, the line's word times no longer count.
    store.text[1] = "Hello big world";
    EXPECT_TRUE(line_word_times(store, 1).empty());
    fit_word_times(store, 1);
    EXPECT_TRUE(store.words[1].empty());
}
