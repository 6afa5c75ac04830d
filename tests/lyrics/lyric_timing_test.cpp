#include "lyrics/lyric_timing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "support/clocked_input.hpp"
#include "support/lyric_fixtures.hpp"
#include "tui/input.hpp"

namespace {
const std::string SPACE = " ", ESC = "\x1b", BACKSPACE = "\b";
const std::string END = extended_key(SCAN_END), UP = extended_key(SCAN_UP), DOWN = extended_key(SCAN_DOWN),
                  PAGE_UP = extended_key(SCAN_PAGE_UP), PAGE_DOWN = extended_key(SCAN_PAGE_DOWN);
// Track 2 of the three-track disc starts here, so track times and disc frames differ.
constexpr int32_t TRACK_TWO = 9000;
// Each empty wait lets the clock run one pass: 20 ms, a frame and a half.
constexpr double FRAMES_PER_WAIT = 1.5;

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> waits(int n) { return std::vector<std::string>(static_cast<size_t>(n), ""); }

struct LyricTimingTest : ::testing::Test {
    DialogRig d{"{dir}/three.disc"};
    LyricStore store;
    std::filesystem::path track_file;

    void SetUp() override {
        d.rig.write_file("three.disc", THREE_TRACK_DISC);
        d.start();
        app().disc.disc_title = "Disc Title";
        app().disc.track_titles[2] = "Second Song";
        app().player.current_track = 2;
        app().player.display_mode = MODE_KARAOKE;
        store.lyrics_track = 2;
        track_file = d.rig.dir / (std::string("CD") + THREE_TRACK_IDNUM + ".T02");
    }
    App& app() { return *d.app; }
    PlayerState& player() { return app().player; }
    void lines(const std::vector<std::string>& texts, const std::vector<int32_t>& times = {}) {
        for (size_t k = 0; k < texts.size(); ++k) {
            store.text[k + 1] = texts[k];
            store.time[k + 1] = k < times.size() ? times[k] : NO_TIME;
        }
        store.count = static_cast<int16_t>(texts.size());
    }
    void sync(const std::vector<std::vector<std::string>>& script) {
        for (const auto& part : script)
            for (const auto& key : part) d.input.keys.push_back(key);
        sync_lyrics(app(), store);
        EXPECT_TRUE(d.input.keys.empty()) << "keys left over: the timing screen ended early";
    }
    int32_t drive_frame() {
        cd_read_position(app().dev.drives, player().drive, player().position, player().toc);
        return player().position.disc_frames;
    }
    // The timing screen in fine-tune on line 1, as F starts it.
    LyricTiming fine_tune() {
        LyricTiming timing;
        timing.fine = true;
        timing.loop_time = 5 * LOOP_FRAMES_PER_FFREV_SECOND;
        begin_timing(app(), store, timing);
        return timing;
    }
    void key(LyricTiming& timing, const std::string& k) { timing_key(app(), store, timing, k); }
};

std::string header() { return "; TITLE: Second Song\r\n; CD   : Disc Title\r\n; ------\r\n"; }
}  // namespace

TEST_F(LyricTimingTest, EscAtTheChoiceChangesNothing) {
    lines({"one", "two"}, {100, 200});
    sync({{ESC}});
    EXPECT_EQ(store.time[1], 100);
    EXPECT_NE(d.row(10).find("INITIAL SYNC CONTROLS:"), std::string::npos);
    EXPECT_NE(d.row(12).find("Earlier/Later start 36/75"), std::string::npos);
    EXPECT_NE(d.row(app().layout.work_top + app().layout.work_rows - 1)
                  .find("Press I for Initial Sync, W for words, F to finetune, or ESC to abort"),
              std::string::npos);
}

TEST_F(LyricTimingTest, InitialSyncTimesEachTapAndSavesOnTheLastSpace) {
    lines({"one", "two", "three"});
    sync({{"I"}, waits(100), {SPACE}, waits(100), {SPACE}, waits(100), {SPACE}});
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(store.time[static_cast<size_t>(k)], 100 * k * FRAMES_PER_WAIT, 1) << k;
    EXPECT_EQ(read_bytes(track_file), header() + timed_line(store.time[1], "one") + "\r\n" +
                                          timed_line(store.time[2], "two") + "\r\n" +
                                          timed_line(store.time[3], "three") + "\r\n");
}

TEST_F(LyricTimingTest, EachTapClearsTheTimeOfTheLineAfterIt) {
    lines({"one", "two", "three"}, {10, 20, 5000});
    sync({{"I"}, waits(100), {SPACE, END}});
    EXPECT_NEAR(store.time[1], 150, 1);
    EXPECT_EQ(store.time[2], NO_TIME);
    EXPECT_EQ(read_bytes(track_file), header() + timed_line(store.time[1], "one") + "\r\n" +
                                          timed_line(NO_TIME, "two") + "\r\n" + timed_line(5000, "three") + "\r\n");
}

TEST_F(LyricTimingTest, EscAfterTimingSomeLinesKeepsThemButWritesNoFile) {
    lines({"one", "two", "three"});
    sync({{"I"}, waits(100), {SPACE}, waits(10), {ESC}});
    EXPECT_NEAR(store.time[1], 150, 1);
    EXPECT_FALSE(std::filesystem::exists(track_file));
    // The disc plays on.
    EXPECT_TRUE(player().position.status & CD_STATUS_PLAYING);
}

TEST_F(LyricTimingTest, TheModeShownFollowsTheFirstLinesTime) {
    struct Case {
        std::string choice;
        int32_t first_time;
        std::string shown;
    };
    for (const Case& c : {Case{"F", NO_TIME, "SYNC'ING"}, Case{"f", 100, "FINETUNE"}, Case{"i", 100, "SYNC'ING"}}) {
        lines({"one", "two"}, {c.first_time, 200});
        std::string shown;
        d.input.on_wait = [&] {
            if (shown.empty()) shown = screen_row_codes(app().screen, 2).substr(72, 8);
        };
        sync({{c.choice, "", ESC}});
        EXPECT_EQ(shown, c.shown) << c.choice;
    }
}

TEST_F(LyricTimingTest, TheMarkerFollowsTheCurrentLineAndThePanelKeepsMoving) {
    lines({"one", "two", "three"});
    std::vector<uint8_t> marker_rows;
    std::vector<int32_t> frames;
    const int top = app().layout.work_top;
    d.input.on_wait = [&] {
        for (int r = 0; r < 3; ++r)
            if (screen_cell(app().screen, top + r, 1).code() == 16) marker_rows.push_back(static_cast<uint8_t>(r + 1));
        frames.push_back(player().position.disc_frames);
    };
    sync({{"I", ""}, {SPACE, ""}, {ESC}});
    EXPECT_EQ(marker_rows, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(store.text[1], "one");
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_GE(frames[0], TRACK_TWO);
}

TEST_F(LyricTimingTest, BackspaceOnLineOneReplaysFromTheTrackStart) {
    lines({"one", "two"});
    std::vector<int32_t> frames;
    d.input.on_wait = [&] { frames.push_back(player().position.disc_frames); };
    sync({{"I"}, waits(100), {BACKSPACE, "", ESC}});
    EXPECT_EQ(frames.back(), TRACK_TWO);
    EXPECT_GT(frames[frames.size() - 2], TRACK_TWO + 100);
    EXPECT_EQ(store.time[1], NO_TIME);
}

TEST_F(LyricTimingTest, BackspaceStepsBackAndReplaysFromTheLineBefore) {
    lines({"one", "two", "three"});
    std::vector<int32_t> frames;
    d.input.on_wait = [&] { frames.push_back(player().position.disc_frames); };
    sync({{"I"}, waits(100), {SPACE}, waits(100), {SPACE, BACKSPACE, ""}, waits(50), {SPACE, ESC}});
    // Replayed from the start of line 1, and line 2 tapped again 51 waits later.
    EXPECT_EQ(frames[frames.size() - 51], TRACK_TWO + store.time[1]);
    EXPECT_NEAR(store.time[2], store.time[1] + 51 * FRAMES_PER_WAIT, 1);
    EXPECT_EQ(store.time[3], NO_TIME);
}

TEST_F(LyricTimingTest, WordSyncTimesEachLineThenEachOfItsWordsAndSavesThem) {
    lines({"Hel-lo there", "Two"}, {5, 6});
    store.words[2] = {0};
    sync({{"W"}, waits(100), {SPACE}, waits(20), {SPACE}, waits(20), {SPACE}, waits(40), {SPACE}});
    EXPECT_NEAR(store.time[1], 150, 1);
    ASSERT_EQ(store.words[1].size(), 3u);
    EXPECT_EQ(store.words[1][0], 0);
    EXPECT_NEAR(store.words[1][1], 30, 1);
    EXPECT_NEAR(store.words[1][2], 60, 1);
    EXPECT_NEAR(store.time[2], 270, 2);
    // A line of one word has nothing to time beyond its start.
    EXPECT_TRUE(store.words[2].empty());
    EXPECT_EQ(read_bytes(track_file), header() + timed_line(store.time[1], "Hel-lo there") + "\r\n" +
                                          word_times_line(store.words[1]) + "\r\n" +
                                          timed_line(store.time[2], "Two") + "\r\n");
}

TEST_F(LyricTimingTest, WordSyncShowsTheWordsTimedAndTheOneToTimeNext) {
    lines({"Hel-lo there", "Two"});
    LyricTiming timing;
    timing.words = true;
    begin_timing(app(), store, timing);
    EXPECT_NE(d.row(2).find("WORDS"), std::string::npos);
    const int row = app().layout.work_top;
    auto attr = [&](int column) { return screen_cell(app().screen, row, column).attr; };
    EXPECT_EQ(screen_row_codes(app().screen, row).substr(2, 12), "Hel-lo there");
    EXPECT_EQ(attr(3), 0x1F);  // the line's start comes first
    key(timing, SPACE);
    EXPECT_EQ(attr(3), 0x0E);  // "Hel-" timed with the line
    EXPECT_EQ(attr(7), 0x1F);  // "lo " next
    EXPECT_EQ(attr(10), 0x07);  // "there" later
    key(timing, SPACE);
    EXPECT_EQ(attr(7), 0x0E);
    EXPECT_EQ(attr(10), 0x1F);
}

TEST_F(LyricTimingTest, BackspaceInWordSyncTakesTheLastTapBackAndReplaysFromTheOneBefore) {
    lines({"a b c", "d", "e"});
    std::vector<int32_t> frames;
    d.input.on_wait = [&] { frames.push_back(player().position.disc_frames); };
    // The third tap of line 1 moved on to line 2; Backspace brings "c" back.
    sync({{"W"}, waits(100), {SPACE}, waits(20), {SPACE}, waits(20), {SPACE, BACKSPACE, ""}, waits(10), {SPACE, ESC}});
    ASSERT_EQ(store.words[1].size(), 3u);
    // Replayed from the tap of "b", and "c" tapped again 11 waits later.
    EXPECT_EQ(frames[frames.size() - 11], TRACK_TWO + store.time[1] + store.words[1][1]);
    EXPECT_NEAR(store.words[1][2], store.words[1][1] + 11 * FRAMES_PER_WAIT, 1);
    EXPECT_EQ(store.time[2], NO_TIME);
}

TEST_F(LyricTimingTest, FineTuneLoopsTheLineUntilItsLoopTimeIsOver) {
    lines({"one", "two"}, {300, 330});
    std::vector<int32_t> frames;
    d.input.on_wait = [&] { frames.push_back(player().position.disc_frames); };
    // "*": the loop runs to the start of the next line, 30 frames.
    sync({{"F", "*"}, waits(100), {ESC}});
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(*std::min_element(frames.begin(), frames.end()), TRACK_TWO + 300);
    EXPECT_LE(*std::max_element(frames.begin(), frames.end()), TRACK_TWO + 330 + 2);
    int restarts = 0;
    for (size_t k = 1; k < frames.size(); ++k) restarts += frames[k] < frames[k - 1];
    EXPECT_GE(restarts, 3);
    EXPECT_FALSE(std::filesystem::exists(track_file));
}

TEST_F(LyricTimingTest, MinusShortensTheLoopOnlyWhileItIsLongerThan20) {
    lines({"one", "two"}, {300, 321});
    LyricTiming timing = fine_tune();
    key(timing, "*");
    EXPECT_EQ(timing.loop_time, 21);
    d.rig.clock.advance(1.0);
    key(timing, "-");
    EXPECT_EQ(timing.loop_time, 1);
    EXPECT_EQ(timing.loop_end, TRACK_TWO + 301);
    EXPECT_EQ(drive_frame(), TRACK_TWO + 300);  // the loop started again

    store.time[2] = 320;
    key(timing, "*");
    EXPECT_EQ(timing.loop_time, 20);
    d.rig.clock.advance(1.0);
    key(timing, "-");
    EXPECT_EQ(timing.loop_time, 20);
    EXPECT_EQ(timing.loop_end, TRACK_TWO + 320);
    EXPECT_EQ(drive_frame(), TRACK_TWO + 375);  // and here it did not
}

TEST_F(LyricTimingTest, PlusLengthensTheLoopAndSlashResetsIt) {
    lines({"one", "two"}, {300, 400});
    LyricTiming timing = fine_tune();
    EXPECT_EQ(timing.loop_time, 190);
    EXPECT_EQ(timing.loop_end, TRACK_TWO + 490);
    key(timing, "+");
    EXPECT_EQ(timing.loop_time, 210);
    EXPECT_EQ(timing.loop_end, TRACK_TWO + 510);
    key(timing, "*");
    EXPECT_EQ(timing.loop_time, 100);
    key(timing, "/");
    EXPECT_EQ(timing.loop_time, 190);
}

TEST_F(LyricTimingTest, StarBeforeAnUntimedLineMakesALoopTooLongToRepeat) {
    lines({"one", "two"}, {300, NO_TIME});
    LyricTiming timing = fine_tune();
    key(timing, "*");
    EXPECT_EQ(timing.loop_time, NO_TIME - 300);
}

TEST_F(LyricTimingTest, TheArrowKeysMoveTheLineStartAndReplayIt) {
    struct Case {
        int scan;
        int32_t shift;
    };
    for (const Case& c : {Case{SCAN_LEFT, -FINE_STEP}, Case{SCAN_RIGHT, FINE_STEP}, Case{SCAN_CTRL_LEFT, -COARSE_STEP},
                          Case{SCAN_CTRL_RIGHT, COARSE_STEP}}) {
        lines({"one", "two"}, {300, 600});
        LyricTiming timing = fine_tune();
        d.rig.clock.advance(1.0);
        key(timing, extended_key(c.scan));
        EXPECT_EQ(store.time[1], 300 + c.shift) << c.scan;
        EXPECT_EQ(timing.loop_start, TRACK_TWO + 300 + c.shift) << c.scan;
        EXPECT_EQ(drive_frame(), TRACK_TWO + 300 + c.shift) << c.scan;
    }
    EXPECT_EQ(COARSE_STEP, 37);
}

TEST_F(LyricTimingTest, UpOnTheFirstLineAndDownOnTheLastReplayTheSameLine) {
    lines({"one", "two"}, {300, 600});
    LyricTiming timing = fine_tune();
    d.rig.clock.advance(1.0);
    key(timing, UP);
    EXPECT_EQ(timing.current_line, 1);
    EXPECT_EQ(drive_frame(), TRACK_TWO + 300);
    key(timing, DOWN);
    EXPECT_EQ(timing.current_line, 2);
    d.rig.clock.advance(1.0);
    key(timing, DOWN);
    EXPECT_EQ(timing.current_line, 2);
    EXPECT_EQ(drive_frame(), TRACK_TWO + 600);
    EXPECT_EQ(store.time[2], 600);
}

TEST_F(LyricTimingTest, PageKeysMoveAWorkAreaOfLines) {
    std::vector<std::string> texts;
    std::vector<int32_t> times;
    for (int k = 1; k <= 40; ++k) {
        texts.push_back("line " + std::to_string(k));
        times.push_back(100 * k);
    }
    lines(texts, times);
    LyricTiming timing = fine_tune();
    const int rows = app().layout.work_rows;
    key(timing, PAGE_DOWN);
    EXPECT_EQ(timing.current_line, 1 + rows);
    EXPECT_EQ(app().views.first_line, 1 + rows);
    EXPECT_EQ(timing.loop_start, TRACK_TWO + 100 * (1 + rows));
    key(timing, PAGE_DOWN);
    key(timing, PAGE_DOWN);
    EXPECT_EQ(timing.current_line, 40);
    key(timing, PAGE_UP);
    EXPECT_EQ(timing.current_line, 40 - rows);
    // Put on the last row, a line is at the edge the window turns a page at: it comes to the top.
    EXPECT_EQ(app().views.first_line, 40 - rows);
    key(timing, UP);
    EXPECT_EQ(timing.current_line, 40 - rows - 1);
    EXPECT_EQ(app().views.first_line, 40 - rows - 1);
}

TEST_F(LyricTimingTest, AReplayBeforeTheDiscStartPlaysFromTheDiscStart) {
    app().player.current_track = 1;
    store.lyrics_track = 1;
    lines({"one", "two"}, {3, 600});
    LyricTiming timing = fine_tune();
    key(timing, extended_key(SCAN_CTRL_LEFT));
    EXPECT_EQ(store.time[1], 3 - COARSE_STEP);
    EXPECT_EQ(timing.play_start, 0);
    EXPECT_EQ(drive_frame(), 0);
}

TEST_F(LyricTimingTest, WordSyncPlacesTheWordsOfWideCharactersByTheirColumns) {
    lines({"\u6625\u306E \u6B4C\u3060 end", "Two"});  // 春の 歌だ end
    LyricTiming timing;
    timing.words = true;
    begin_timing(app(), store, timing);
    const int row = app().layout.work_top;
    auto cell = [&](int column) { return screen_cell(app().screen, row, column); };
    key(timing, SPACE);
    EXPECT_EQ(cell(3).glyph(), "\u6625");
    EXPECT_EQ(cell(3).attr, 0x0E);                  // 春の timed with the line
    EXPECT_EQ(cell(8).glyph(), "\u6B4C");            // 歌 after four columns and a blank
    EXPECT_EQ(cell(8).attr, 0x1F);                  // next
    EXPECT_EQ(cell(13).glyph(), "e");
    EXPECT_EQ(cell(13).attr, 0x07);
    EXPECT_EQ(cell(16).glyph(), " ");               // the row is padded by columns, not bytes
}
