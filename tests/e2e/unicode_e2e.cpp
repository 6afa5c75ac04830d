// Titles in any script in a real terminal: what tmux shows cell by cell, typing and editing
// them, and what the batch words print.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"
#include "support/script_samples.hpp"

namespace {
const char* const INFO_NAME = "CD218267.CD";  // the twelve-track disc's IDNUM

// A raw image of twelve 10-second tracks whose sheet titles each with a sample.
std::string script_rip(TmuxHarness& t) {
    t.write_file("rip/disc.bin", std::string(size_t{12} * 750 * 2352, '\0'));
    std::string sheet = "TITLE \"" + SCRIPT_SAMPLES[8].text + "\"\r\nFILE \"disc.bin\" BINARY\r\n";
    for (int k = 0; k < 12; ++k) {
        char track[64];
        std::snprintf(track, sizeof track, "  TRACK %02d AUDIO\r\n    INDEX 01 %02d:%02d:00\r\n", k + 1, k * 10 / 60,
                      k * 10 % 60);
        sheet += track + std::string("    TITLE \"") + SCRIPT_SAMPLES[k].text + "\"\r\n";
    }
    return t.write_file("rip/disc.cue", sheet);
}

void start_on_twelve_tracks(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}

// Opens the track list's title editor on the disc title.
void edit_titles(TmuxHarness& t) {
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    ASSERT_TRUE(t.wait_for("Track 12")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    t.send_keys("BSpace");
}
}  // namespace

TEST(UnicodeEndToEnd, EveryScriptOfASheetStandsInItsColumnsBesideTheBoxGlyphs) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = script_rip(t);
    t.start();
    const ScriptSample& disc = SCRIPT_SAMPLES[8];
    ASSERT_TRUE(t.wait_row(1, disc.nfc)) << t.capture();
    // The clock after the title stays in its columns, so every wide character took two.
    EXPECT_EQ(t.cells(1, 8, disc.columns), disc.nfc);
    EXPECT_TRUE(t.wait_cells(1, 75, 1, ":")) << t.row(1);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    ASSERT_TRUE(t.wait_for(SCRIPT_SAMPLES[10].nfc)) << t.capture();
    const std::string screen = t.capture();
    for (int k = 0; k < 12; ++k) {
        const ScriptSample& s = SCRIPT_SAMPLES[k];
        const int row = 4 + k;
        // tmux 3.3 draws only the first emoji of a joined sequence; the cells after it still
        // stand where the program put them.
        if (std::string(s.name) == "emoji") {
            EXPECT_EQ(t.cells(row, 15, 11), "Piano \U0001F3B9 \u2605 ") << screen;
            EXPECT_EQ(t.cells(row, 28, 3), " \U0001F1EF\U0001F1F5") << screen;
        } else {
            EXPECT_EQ(t.cells(row, 15, s.columns), s.nfc) << s.name << "\n" << screen;
        }
        // What follows the title is the blank the field was padded with, in the same columns.
        EXPECT_EQ(t.cells(row, 15 + s.columns, 1), " ") << s.name << "\n" << screen;
    }
    // The rule of box glyphs on row 3 keeps its 80 columns.
    EXPECT_EQ(t.cells(3, 80, 1), ">") << t.row(3);

    // INFO prints every title exactly, in NFC.
    std::string out;
    std::map<std::string, std::string> env = t.env;
    EXPECT_EQ(run_plain(env, {"INFO"}, out), 0);
    EXPECT_NE(out.find("Disc: " + disc.nfc + "\n"), std::string::npos) << out;
    for (int k = 0; k < 12; ++k) EXPECT_NE(out.find(" - " + SCRIPT_SAMPLES[k].nfc + "\n"), std::string::npos) << out;
}

TEST(UnicodeEndToEnd, ACyrillicTitleTypedAsTextIsShownAndSaved) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    edit_titles(t);
    t.send_keys("\u0429\u0435\u0434\u0440\u0438\u043A \u0451\u043B\u043A\u0430", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "\u0429\u0435\u0434\u0440\u0438\u043A \u0451\u043B\u043A\u0430")) << t.capture();
    t.send_keys("Enter");
    t.send_keys("Escape");
    const std::string path = t.work_dir + "/library/" + INFO_NAME;
    ASSERT_TRUE(wait_for_file_text(path, "\r\n")) << t.capture();
    EXPECT_EQ(file_contents(path).rfind("\u0429\u0435\u0434\u0440\u0438\u043A \u0451\u043B\u043A\u0430\r\n", 0), 0u)
        << file_contents(path);
}

TEST(UnicodeEndToEnd, ACjkTitleIsEditedWithTheCursorKeysAndBackspaceAcrossWideCharacters) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    edit_titles(t);
    t.send_keys("\u6771\u4EAC\u90FD\u5E81", true);  // 東京都庁
    ASSERT_TRUE(t.wait_for("\u6771\u4EAC\u90FD\u5E81")) << t.capture();
    // The cursor stands after the fourth character: two columns for each.
    const std::string field_start = t.tmux_format("#{cursor_x}");
    t.send_keys("Left");
    t.send_keys("Left");
    t.send_keys("BSpace");  // takes 京, before the cursor on 都
    ASSERT_TRUE(t.wait_for("\u6771\u90FD\u5E81")) << t.capture();
    EXPECT_EQ(std::stoi(t.tmux_format("#{cursor_x}")), std::stoi(field_start) - 6) << field_start;
    t.send_keys("Right");
    t.send_keys("x", true);  // overwrites 庁
    ASSERT_TRUE(t.wait_for("\u6771\u90FDx")) << t.capture();
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "\u6771\u90FDx")) << t.capture();
    EXPECT_EQ(t.cells(1, 8, 5), "\u6771\u90FDx");
    EXPECT_EQ(t.cells(1, 73, 8), "ESC=Exit") << t.row(1);
    t.send_keys("Enter");
    t.send_keys("Escape");
    const std::string path = t.work_dir + "/library/" + INFO_NAME;
    ASSERT_TRUE(wait_for_file_text(path, "\r\n")) << t.capture();
    EXPECT_EQ(file_contents(path).rfind("\u6771\u90FDx\r\n", 0), 0u) << file_contents(path);
}
