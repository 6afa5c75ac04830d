#include "views/title_editor.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/disc_info.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"
#include "views/track_list_view.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b";
const char* const TWELVE_INFO_NAME = "CD218267.CD";

std::string msf(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:00", seconds / 60, seconds % 60);
    return text;
}

// `count` tracks of two minutes each.
std::string disc_of(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += msf(2 + 120 * k) + "\n";
    return text + "leadout " + msf(2 + 120 * count) + "\n";
}

// The field emptied, `text` typed, then `end`.
std::vector<std::string> replace_with(const std::string& text, const std::string& end) {
    std::vector<std::string> keys{extended_key(SCAN_CTRL_END)};
    for (char c : text) keys.push_back(std::string(1, c));
    keys.push_back(end);
    return keys;
}

struct Where {
    int16_t row, column;
    bool operator==(const Where&) const = default;
};

struct TitleEditorTest : ::testing::Test {
    DialogRig d{"{dir}/disc.disc"};
    std::vector<Where> edited;  // where the cursor stood at each wait

    void start(const std::string& disc) {
        d.rig.write_file("disc.disc", disc);
        d.start();
        d.input.on_wait = [this] { edited.push_back({app().screen.cursor_row, app().screen.cursor_column}); };
    }
    App& app() { return *d.app; }
    // Each line's keys, with a wait before each line so that `edited` records where it was.
    void lines(const std::vector<std::vector<std::string>>& per_line) {
        for (const auto& keys : per_line) {
            d.input.keys.push_back("");
            for (const auto& key : keys) d.input.keys.push_back(key);
        }
    }
    std::string read(const std::string& name) {
        std::ifstream in(d.rig.dir / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};
}  // namespace

TEST_F(TitleEditorTest, TitlesTypedAndLeftWithEscAreWrittenAndReadBackByTheNextIdentification) {
    start(TWELVE_TRACK_DISC);
    ASSERT_FALSE(std::filesystem::exists(d.rig.dir / TWELVE_INFO_NAME));
    lines({replace_with("My Disc", ENTER), replace_with("One", ENTER), {ENTER}, replace_with("Three", ESC)});
    edit_titles(app(), 0);
    EXPECT_EQ(app().disc.disc_title, "My Disc");
    const std::string file = read(TWELVE_INFO_NAME);
    EXPECT_EQ(file.rfind("My Disc\r\nOne\r\nTrack 2\r\nThree\r\nTrack 4\r\n", 0), 0u) << file;
    EXPECT_TRUE(app().player.redraw);

    app().disc.disc_title.clear();
    app().disc.track_titles[1].clear();
    identify_disc(app());
    EXPECT_EQ(app().disc.disc_title, "My Disc");
    EXPECT_EQ(app().disc.track_titles[1], "One");
    EXPECT_EQ(app().disc.track_titles[2], "Track 2");
    EXPECT_EQ(app().disc.track_titles[3], "Three");
}

TEST_F(TitleEditorTest, EachLineIsEditedWhereTheListShowsIt) {
    start(TWELVE_TRACK_DISC);
    const int16_t top = app().layout.work_top;
    const std::string up = extended_key(SCAN_UP), down = extended_key(SCAN_DOWN);
    lines({{ENTER}, {down}, {up}, {up}, {extended_key(SCAN_END)}, {ENTER}, {extended_key(SCAN_HOME)},
           {extended_key(SCAN_PAGE_DOWN)}, {extended_key(SCAN_PAGE_UP)}, {extended_key(SCAN_ALT_D)}, {ESC}});
    edit_titles(app(), 0);
    const int16_t c = TRACK_TITLE_COLUMN;
    const int16_t half = static_cast<int16_t>(app().layout.work_rows / 2);
    const std::vector<Where> want = {
        {1, 8},                                      // the disc title
        {top, c},                                    // Enter: track 1
        {static_cast<int16_t>(top + 1), c},          // Down: track 2
        {top, c},                                    // Up: track 1
        {1, 8},                                      // Up: the disc title
        {static_cast<int16_t>(top + 11), c},         // End: track 12
        {static_cast<int16_t>(top + 11), c},         // Enter stays on the last track
        {top, c},                                    // Home: track 1
        {static_cast<int16_t>(top + half), c},       // PgDn: half a work area on
        {top, c},                                    // PgUp: back to track 1
        {top, c},                                    // any other ending key: the same line again
    };
    EXPECT_EQ(edited, want);
}

TEST_F(TitleEditorTest, ALongListScrollsSoThatTheEditedTrackIsInTheMiddle) {
    start(disc_of(30));
    const int16_t top = app().layout.work_top, rows = app().layout.work_rows;
    lines({{ESC}});
    edit_titles(app(), 20);
    ASSERT_EQ(edited.size(), 1u);
    const int16_t first = static_cast<int16_t>(20 - rows / 2);
    EXPECT_EQ(edited[0], (Where{static_cast<int16_t>(top + rows / 2), TRACK_TITLE_COLUMN}));
    EXPECT_EQ(d.row(top).substr(0, 4), (first < 10 ? "  " : " ") + std::to_string(first) + ".");
    EXPECT_EQ(app().views.first_line, first);
    edited.clear();
    lines({{ESC}});
    edit_titles(app(), 30);
    EXPECT_EQ(edited[0], (Where{static_cast<int16_t>(top + rows - 1), TRACK_TITLE_COLUMN}));
    EXPECT_EQ(d.row(top + rows - 1).substr(0, 4), " 30.");
}

TEST_F(TitleEditorTest, ATitleLongerThanTheFieldIsKeptWholeUnlessItIsChanged) {
    start(TWELVE_TRACK_DISC);
    const std::string long_title = "  " + std::string(70, 'L');
    app().disc.track_titles[1] = long_title;
    app().disc.track_titles[2] = long_title;
    lines({{ENTER}, {ENTER}, {"x", ESC}});
    edit_titles(app(), 0);
    EXPECT_EQ(app().disc.track_titles[1], long_title);
    EXPECT_EQ(app().disc.track_titles[2], "x" + std::string(63, 'L'));
}

TEST_F(TitleEditorTest, TheSingleTitleEditorsUseTheTopRows) {
    start(TWELVE_TRACK_DISC);
    app().player.current_track = 5;
    lines({replace_with("Five", ENTER)});
    edit_track_title(app());
    EXPECT_EQ(app().disc.track_titles[5], "Five");
    EXPECT_EQ(d.row(2).substr(7, 6), "Five  ");
    lines({replace_with("Name", ESC)});
    edit_disc_title(app());
    EXPECT_EQ(app().disc.disc_title, "Name");
    EXPECT_EQ(edited, (std::vector<Where>{{2, 8}, {1, 8}}));
    // Only the line-by-line editor saves on Esc.
    EXPECT_FALSE(std::filesystem::exists(d.rig.dir / TWELVE_INFO_NAME));
}

TEST_F(TitleEditorTest, WithoutACurrentTrackThereIsNoTrackTitleToEdit) {
    start(TWELVE_TRACK_DISC);
    app().player.current_track = 0;
    edit_track_title(app());  // no key is scripted: a wait would throw
    EXPECT_EQ(d.input.waits, 0);
}
