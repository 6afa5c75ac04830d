// Big fonts in a real terminal: charport's dialogue, its font in the player, the font editor,
// a font file's screen-height command, and letters the built-in font lacks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.hpp"

namespace fs = std::filesystem;

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers one of charport's questions once it is on the screen.
void answer(TmuxHarness& t, const std::string& question, const std::string& text) {
    ASSERT_TRUE(t.wait_for(question)) << t.capture();
    if (!text.empty()) t.send_keys(text, true);
    t.send_keys("Enter");
}

// The rows of a font file as the screen shows them: each quoted row without its quotes.
std::vector<std::string> quoted_rows(const std::string& file) {
    std::vector<std::string> rows;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '"') rows.push_back(line.substr(1, line.size() - 2));
    }
    return rows;
}

void copy_demo_library(TmuxHarness& t) {
    for (const auto& entry : fs::directory_iterator(fs::path(TUNEDEK_SOURCE_DIR) / "demo" / "library"))
        t.write_file("library/" + entry.path().filename().string(), read_file(entry.path().string()));
}

// Rows `first`..`last` of the screen, glyphs only.
std::string screen_rows(TmuxHarness& t, int first, int last) {
    std::string out;
    for (int r = first; r <= last; ++r) out += t.cells(r, 1, 80) + "\n";
    return out;
}
}  // namespace

TEST(FontsEndToEnd, CharportAsksItsQuestionsAndThePlayerShowsTitlesInItsFont) {
    TmuxHarness port;
    port.binary = CHARPORT_BINARY;
    port.start();
    answer(port, "Which font (8/14/16)?", "16");
    answer(port, "Which set (N/H/T)?", "h");
    answer(port, "(Y/N)?", "n");
    answer(port, "From (32):?", "32");
    answer(port, "To  (126):?", "126");
    answer(port, "(D/E)?", "e");
    answer(port, "Enter Font name   :", "tunedek.fnt");
    answer(port, "First scanline (1)?", "1");
    answer(port, "Font Height    (5)?", "8");
    ASSERT_TRUE(port.wait_for("tunedek.fnt has been created!")) << port.capture();
    EXPECT_EQ(port.wait_exit(), 0);
    const std::string font = read_file(port.work_dir + "/tunedek.fnt");
    ASSERT_EQ(font.substr(0, font.find("\r\n")), " 8 , 95 ,,");
    const std::vector<std::string> rows = quoted_rows(font);
    ASSERT_EQ(rows.size(), 95u * 8);

    // The player started beside it takes it as its big font: the large title of track 1
    // ("Twinkle, ...") begins with the font's 8 rows of "T".
    TmuxHarness player;
    player.write_file("config/tunedek/tunedek.fnt", font);
    copy_demo_library(player);
    player.env["TUNEDEK_CDROM"] = "demo";
    player.start();
    ASSERT_TRUE(player.wait_for("STOPPED")) << player.capture();
    player.send_keys("F5");
    const size_t t_glyph = static_cast<size_t>('T' - 32) * 8;
    ASSERT_TRUE(player.wait_cells(4, 1, 8, rows[t_glyph])) << player.capture();
    for (int r = 0; r < 8; ++r) EXPECT_EQ(player.cells(4 + r, 1, 8), rows[t_glyph + static_cast<size_t>(r)]) << r;
    EXPECT_EQ(player.cells(4, 9, 8), rows[static_cast<size_t>('w' - 32) * 8]);
}

TEST(FontsEndToEnd, AltEOpensTheEditorWherePageUpSetsACellOfTheGlyph) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = "empty";
    t.start();
    ASSERT_TRUE(t.wait_for("M=Mode(")) << t.capture();
    t.send_keys("M-e");
    ASSERT_TRUE(t.wait_for("Font Editor   Chr#=[!] ASCII=[ 33] Width=[ 2 ]")) << t.capture();
    EXPECT_TRUE(t.wait_for("CTRL-END......Load font")) << t.capture();
    t.send_keys("M-Right");
    ASSERT_TRUE(t.wait_for("Chr#=[\"] ASCII=[ 34] Width=[ 4 ]")) << t.capture();
    // The pointer is on the first cell of the double quote's glyph, a full block; the chart
    // offers code 128, which PgUp places there.
    ASSERT_EQ(t.cells(5, 1, 4), "█ █ ") << t.capture();
    t.send_keys("PageUp");
    ASSERT_TRUE(t.wait_cells(5, 1, 4, "Ç █ ")) << t.capture();
    // Outside the editor (which takes every extended key), Alt-F asks; Esc keeps the edited
    // font, No goes back to the built-in one.
    t.send_keys("Tab");
    ASSERT_TRUE(t.wait_for("M=Mode(PlayLst)")) << t.capture();
    t.send_keys("M-f");
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    t.send_keys("Escape");
    ASSERT_TRUE(t.wait_gone("Press: Y for Yes")) << t.capture();
    t.send_keys("M-e");
    ASSERT_TRUE(t.wait_cells(5, 1, 4, "Ç █ ")) << t.capture();
    t.send_keys("Tab");
    ASSERT_TRUE(t.wait_for("M=Mode(PlayLst)")) << t.capture();
    t.send_keys("M-f");
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    t.send_keys("n", true);
    ASSERT_TRUE(t.wait_gone("Press: Y for Yes")) << t.capture();
    t.send_keys("M-e");
    ASSERT_TRUE(t.wait_cells(5, 1, 4, "█ █ ")) << t.capture();
}

TEST(FontsEndToEnd, AFontInTheSettingsFolderRunsItsCommandUnaskedWithItsOutputKeptOffTheScreen) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = "empty";
    t.write_file("config/tunedek/tunedek.fnt",
                 " 1 , 1 ,sh -c 'echo SHOUTED; echo LOUDER >&2; echo ran > \"loader ran\"',\r\n\"x\"\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("M=Mode(")) << t.capture();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(t.work_dir + "/loader ran") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(t.work_dir + "/loader ran"));
    const std::string screen = t.capture();
    EXPECT_EQ(screen.find("SHOUTED"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("LOUDER"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("This font runs"), std::string::npos) << screen;  // the user's own font
}

TEST(FontsEndToEnd, AFontOutsideTheSettingsFolderAsksBeforeItsCommandRunsAndKeepsAYes) {
    // Kept in the library folder, where older versions looked for it: someone else's folder,
    // perhaps, so its command waits for the user's word.
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = "empty";
    const std::string command = "sh -c 'echo ran >> \"loader ran\"'";
    t.write_file("library/tunedek.fnt", " 1 , 1 ," + command + ",\r\n\"x\"\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("This font runs `sh -c 'echo ran >> \"loader ran\"'` when the screen changes")) << t.capture();
    EXPECT_TRUE(t.wait_for("Allow? Y/N")) << t.capture();
    EXPECT_FALSE(fs::exists(t.work_dir + "/loader ran"));
    t.send_keys("y", true);
    ASSERT_TRUE(t.wait_gone("This font runs")) << t.capture();
    ASSERT_TRUE(t.wait_for("M=Mode(")) << t.capture();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(t.work_dir + "/loader ran") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(t.work_dir + "/loader ran"));
    EXPECT_NE(read_file(t.work_dir + "/config/tunedek/font-commands.allowed").find(command), std::string::npos);
}

TEST(FontsEndToEnd, AWideFontKeepsItsLargeDigitsLeftOfThePanelsLabels) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = "empty";
    // A wide font: each glyph eight columns of "X", so "Disc" would end on column 59.
    std::string wide = "4,95,,\r\n";
    for (int k = 0; k < 95 * 4; ++k) wide += "\"XXXXXXXX\"\r\n";
    t.write_file("config/tunedek/tunedek.fnt", wide);
    t.start();
    ASSERT_TRUE(t.wait_for("M=Mode(")) << t.capture();
    ASSERT_TRUE(t.wait_cells(22, 28, 8, "XXXXXXXX")) << t.capture();
    EXPECT_EQ(t.cells(23, 59, 4), "Disc") << t.capture();
    EXPECT_EQ(t.cells(24, 59, 6), "Volume") << t.capture();
    EXPECT_EQ(t.cells(22, 52, 7), std::string(7, ' ')) << t.capture();
}

TEST(FontsEndToEnd, FrereJacquesKeepsItsAccentedLetterInTheKaraokeLine) {
    TmuxHarness t;
    copy_demo_library(t);
    // The demo's second line of the round, written without the accent: the built-in font
    // must draw both lines alike.
    std::string lyrics = read_file(t.work_dir + "/library/CD019052.T02");
    const size_t second = lyrics.find("Fr\x8Are Jacques,", lyrics.find("Fr\x8Are Jacques,") + 1);
    ASSERT_NE(second, std::string::npos);
    lyrics[second + 2] = 'e';
    t.write_file("library/CD019052.T02", lyrics);
    t.env["TUNEDEK_CDROM"] = "demo";
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("F4");
    ASSERT_TRUE(t.wait_for("M=Mode(Karaoke)")) << t.capture();
    t.send_keys("02", true);
    // While the first line is sung, the line under the view is the second.
    ASSERT_TRUE(t.wait_cells(20, 3, 14, "Frere Jacques,", 30)) << t.capture();
    const std::string accented = screen_rows(t, 4, 19);
    ASSERT_TRUE(t.wait_cells(20, 3, 12, "Dormez vous?", 30)) << t.capture();
    const std::string plain = screen_rows(t, 4, 19);
    EXPECT_NE(plain.find("█"), std::string::npos) << plain;
    EXPECT_EQ(accented, plain);
}
