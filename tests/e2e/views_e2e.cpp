// The list views in a real terminal: the track list and the PlayList grid.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/tmux_harness.hpp"

namespace {
const char* const LENGTHS[] = {"04:08", "03:34", "03:17", "04:17", "03:41", "03:39",
                               "03:32", "03:46", "04:44", "04:25", "04:11", "05:10"};

std::string track_line_start(int track) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d.  %s - ", track, LENGTHS[track - 1]);
    return text;
}

// A row without its first column, which may hold one of the mouse's scroll arrows.
std::string from_column_two(const std::string& row) {
    if (row.empty()) return row;
    size_t first = 1;
    while (first < row.size() && (static_cast<unsigned char>(row[first]) & 0xC0) == 0x80) ++first;
    return row.substr(first);
}

void start_on_twelve_tracks(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}
}  // namespace

TEST(ViewsEndToEnd, F2ListsTheTwelveTrackTimes) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    ASSERT_TRUE(t.wait_row(15, track_line_start(12))) << t.capture();
    for (int track = 1; track <= 12; ++track) {
        const std::string want = track_line_start(track);
        EXPECT_EQ(from_column_two(t.row(3 + track)).substr(0, want.size() - 1), want.substr(1)) << t.capture();
    }
    EXPECT_EQ(t.row(16).find_first_not_of(' '), std::string::npos) << t.capture();
}

TEST(ViewsEndToEnd, F1ShowsThePlayListGrid) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_row(15, track_line_start(12))) << t.capture();
    t.send_keys("F1");
    ASSERT_TRUE(t.wait_for("M=Mode(PlayLst)")) << t.capture();
    ASSERT_TRUE(t.wait_gone(track_line_start(12))) << t.capture();
    std::string numbers;
    for (int k = 1; k <= 12; ++k) {
        char cell[8];
        std::snprintf(cell, sizeof cell, "%3d  ", k);
        numbers += cell;
    }
    numbers.erase(numbers.find_last_not_of(' ') + 1);  // the terminal's copy ends at the last mark
    // One cell every five columns from column 4: four bars above, the number below.
    ASSERT_TRUE(t.wait_for("\u2584\u2584\u2584\u2584 \u2584\u2584\u2584\u2584")) << t.capture();
    EXPECT_EQ(from_column_two(t.row(5)).substr(2, numbers.size()), numbers) << t.capture();
    std::string bars;
    for (int k = 1; k <= 12; ++k) bars += k == 1 ? "\u2584\u2584\u2584\u2584" : " \u2584\u2584\u2584\u2584";
    EXPECT_EQ(from_column_two(t.row(4)).substr(2, bars.size()), bars) << t.capture();
    EXPECT_EQ(t.row(6).find_first_not_of(' '), std::string::npos) << t.capture();
}
