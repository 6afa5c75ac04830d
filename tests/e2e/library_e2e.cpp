// The catalog, printing and the error trap in a real terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/tmux_harness.hpp"

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct LibraryEndToEnd : ::testing::Test {
    TmuxHarness t;
    std::string id;
    void SetUp() override {
        const std::string disc = twelve_track_disc();
        id = idnum_of(disc);
        t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", disc);
        t.write_file("library/CD" + id + ".CD", "Evening Songs\r\nDusk\r\n");
        t.write_file("library/CD100000.CD", "Morning Songs\r\n");
        t.write_file("library/CD100000.T01", "; TITLE: Sunrise\r\nla\r\n");
    }
    void start(const std::vector<std::string>& args = {}) {
        t.start(args);
        ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    }
    // The line of the coloured screen that holds `text`.
    std::string coloured_line(const std::string& text) {
        std::istringstream lines(t.capture(true));
        std::string line;
        while (std::getline(lines, line))
            if (line.find(text) != std::string::npos) return line;
        return "";
    }
    // `text` on its line follows a bright white foreground (SGR 97, or colour 15 of 256).
    bool bright_white(const std::string& text) {
        const std::string line = coloured_line(text);
        const size_t at = line.find(text), sgr = line.rfind("\x1b[", at);
        if (at == std::string::npos || sgr == std::string::npos) return false;
        const std::string codes = line.substr(sgr, line.find('m', sgr) - sgr);
        return codes.find("97") != std::string::npos || codes.find("38;5;15") != std::string::npos;
    }
    void type_line(const std::string& text) {
        t.send_keys(text, true);
        t.send_keys("Enter");
    }
};
}  // namespace

TEST_F(LibraryEndToEnd, F11ListsTheLibraryTheCurrentDiscInWhiteInsertSortsAndWWritesCatalogTxt) {
    start();
    t.send_keys("F11");
    ASSERT_TRUE(t.wait_for("M=Mode(Catalog)")) << t.capture();
    ASSERT_TRUE(t.wait_for("CD" + id + ".CD   Evening Songs")) << t.capture();
    EXPECT_TRUE(t.wait_for("CD100000.CD   Morning Songs")) << t.capture();
    EXPECT_TRUE(bright_white("CD" + id + ".CD")) << coloured_line("Evening");
    EXPECT_FALSE(bright_white("CD100000.CD")) << coloured_line("Morning");
    t.send_keys("\\", true);  // the lyrics files
    ASSERT_TRUE(t.wait_for("CD100000.T01  Sunrise")) << t.capture();
    t.send_keys("//", true);  // the albums, then all files; then Insert: by file name
    ASSERT_TRUE(t.wait_for("CD100000.T01  __Sunrise")) << t.capture();
    t.send_keys("IC");
    ASSERT_TRUE(t.wait_cells(4, 7, 1, "►")) << t.capture();
    EXPECT_EQ(t.cells(4, 8, 11), "CD100000.CD") << t.capture();
    EXPECT_EQ(t.cells(5, 8, 12), "CD100000.T01") << t.capture();
    EXPECT_EQ(t.cells(6, 8, 11), "CD" + id + ".CD") << t.capture();
    t.send_keys("W");
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    t.send_keys("Y");
    ASSERT_TRUE(t.wait_for("CD100000.T01  __Sunrise")) << t.capture();
    const std::string saved = read_file(t.work_dir + "/library/CATALOG.TXT");
    EXPECT_FALSE(std::filesystem::exists(t.work_dir + "/CATALOG.TXT"));
    EXPECT_NE(saved.find(". CD100000.CD   Morning Songs\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(". CD" + id + ".CD   Evening Songs\r\n"), std::string::npos) << saved;
    EXPECT_LT(saved.find("CD100000.T01"), saved.find("CD" + id + ".CD")) << saved;
}

TEST_F(LibraryEndToEnd, TheEditorGetsTheFileAsOneArgumentAndTheTerminalAndThePlayerComesBack) {
    // An editor standing in for the user's: it notes its arguments and the terminal's mode.
    const std::string notes = t.work_dir + "/editor-notes";
    const std::string editor =
        t.write_file("editor.sh", "#!/bin/sh\necho \"$#:$1\" > '" + notes + "'\nstty -a >> '" + notes + "'\n");
    ::chmod(editor.c_str(), 0755);
    t.write_file("library/tunedek.cfg", "TXTED = " + editor + "\r\n");
    t.write_file("library/CD" + id + " b.CD", "Spaced name\r\n");
    start();
    t.send_keys("F11");
    ASSERT_TRUE(t.wait_for("Spaced name")) << t.capture();
    for (std::string top = t.cells(4, 8, 13); top != "CD" + id + " b.CD"; top = t.cells(4, 8, 13)) {
        t.send_keys("Down");
        ASSERT_TRUE(t.wait_cells_change(4, 8, 13, top)) << t.capture();
    }
    t.send_keys("E");
    ASSERT_TRUE(t.wait_for("M=Mode(Catalog)", 10)) << t.capture();
    ASSERT_TRUE(t.wait_gone("CMD=", 10)) << t.capture();
    ASSERT_TRUE(t.wait_for("Spaced name")) << t.capture();
    const std::string said = read_file(notes);
    EXPECT_EQ(said.substr(0, said.find('\n')), "1:" + t.work_dir + "/library/CD" + id + " b.CD") << said;
    // The editor had the terminal as the shell gives it: lines and echo on.
    EXPECT_NE(said.find(" icanon"), std::string::npos) << said;
    EXPECT_NE(said.find(" echo"), std::string::npos) << said;
    t.send_keys("Home");
    EXPECT_TRUE(t.wait_cells(4, 3, 4, "001.")) << t.capture();
}

TEST_F(LibraryEndToEnd, TheBuiltInEditorSettingRunsTheUsersEditorAndNeverAProgramCalledEdit) {
    // An "edit" that edits nothing (as Debian's run-mailcap does for a .CD file), and the
    // user's editor, each noting that it ran.
    const std::string bin = t.work_dir + "/bin";
    const std::string edit = t.write_file("bin/edit", "#!/bin/sh\ntouch '" + t.work_dir + "/edit ran'\n");
    const std::string mine = t.write_file("bin/myeditor", "#!/bin/sh\necho \"$1\" > '" + t.work_dir + "/mine ran'\n");
    ::chmod(edit.c_str(), 0755);
    ::chmod(mine.c_str(), 0755);
    const char* path = std::getenv("PATH");
    t.env["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
    t.env["VISUAL"] = "";
    t.env["EDITOR"] = "myeditor";
    start();
    t.send_keys("F11");
    ASSERT_TRUE(t.wait_for("Evening Songs")) << t.capture();
    t.send_keys("E");
    ASSERT_TRUE(t.wait_gone("CMD=", 10)) << t.capture();
    ASSERT_TRUE(t.wait_for("M=Mode(Catalog)")) << t.capture();
    EXPECT_NE(read_file(t.work_dir + "/mine ran").find(t.work_dir + "/library/CD"), std::string::npos);
    EXPECT_FALSE(std::ifstream(t.work_dir + "/edit ran").good());
}

TEST_F(LibraryEndToEnd, AnEditorThatCannotStartIsSaidOnABlankWorkAreaAndAKeyBringsTheCatalogBack) {
    t.write_file("library/tunedek.cfg", "TXTED = no-such-editor-anywhere\r\n");
    start();
    t.send_keys("F11");
    ASSERT_TRUE(t.wait_for("Evening Songs")) << t.capture();
    t.send_keys("E");
    ASSERT_TRUE(t.wait_for("no-such-editor-anywhere: the text editor could not be started (setting TXTED).")) << t.capture();
    ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
    // Nothing of the catalog stands around the message.
    const std::string screen = t.capture();
    EXPECT_EQ(screen.find("CD100000.CD"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Morning Songs"), std::string::npos) << screen;
    t.send_keys("x", true);
    EXPECT_TRUE(t.wait_for("Evening Songs")) << t.capture();
}

TEST_F(LibraryEndToEnd, TheDeleteQuestionNamesTheTitleOfAnEntryWithALongName) {
    t.write_file("library/CD" + id + "-second.CD", "The Second Pressing\r\n");
    start();
    t.send_keys("F11");
    ASSERT_TRUE(t.wait_for("The Second Pressing")) << t.capture();
    const std::string name = "CD" + id + "-second.CD";
    for (std::string top = t.cells(4, 8, name.size()); top != name; top = t.cells(4, 8, name.size())) {
        t.send_keys("Down");
        ASSERT_TRUE(t.wait_cells_change(4, 8, name.size(), top)) << t.capture();
    }
    t.send_keys("DC");
    ASSERT_TRUE(t.wait_for("Press: Y for Yes")) << t.capture();
    EXPECT_TRUE(t.wait_for(": The Second Pressing")) << t.capture();
    t.send_keys("N");
    EXPECT_TRUE(t.wait_gone("Press: Y for Yes")) << t.capture();
    EXPECT_TRUE(std::ifstream(t.work_dir + "/library/" + name).good());
}

TEST_F(LibraryEndToEnd, PrintInTheTrackListWritesTheDiscListingToTunedekPrinter) {
    t.env["TUNEDEK_PRINTER"] = t.work_dir + "/printer.txt";
    start();
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    t.send_keys("?");
    ASSERT_TRUE(t.wait_for("Are you sure you want to print the  CDInfo?")) << t.capture();
    t.send_keys("Y");
    ASSERT_TRUE(t.wait_for("  1.  04:08 - Dusk")) << t.capture();
    const std::string printed = read_file(t.work_dir + "/printer.txt");
    EXPECT_EQ(printed.substr(0, 15), "Evening Songs\r\n") << printed;
    EXPECT_NE(printed.find(" 1.  04:08 - Dusk\r\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Total time: 48:30   ( 218267 frames )\r\n"), std::string::npos) << printed;
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\f');
}

TEST_F(LibraryEndToEnd, AMissingFileShowsTheReportAndAKeyBringsThePlayerBack) {
    start();
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("  1.  04:08 - Dusk")) << t.capture();
    t.send_keys("&");
    ASSERT_TRUE(t.wait_for("Enter name for file:")) << t.capture();
    type_line("nothere.txt");
    ASSERT_TRUE(t.wait_for("File not found. Try re-typing the name.")) << t.capture();
    ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
    EXPECT_TRUE(t.wait_for("ERROR# 53  at line  0")) << t.capture();
    t.send_keys("x");
    ASSERT_TRUE(t.wait_for("  1.  04:08 - Dusk")) << t.capture();
    EXPECT_TRUE(t.wait_gone("Press any key...")) << t.capture();
    t.send_keys("F11");  // and it takes keys as before
    EXPECT_TRUE(t.wait_for("M=Mode(Catalog)")) << t.capture();
}

TEST_F(LibraryEndToEnd, StartedWithBangTheSameFailureEndsTheProgramWithOneLine) {
    start({"!"});
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("  1.  04:08 - Dusk")) << t.capture();
    t.send_keys("&");
    ASSERT_TRUE(t.wait_for("Enter name for file:")) << t.capture();
    type_line("nothere.txt");
    EXPECT_EQ(t.wait_exit(10), 1) << t.capture();
    // The terminal wraps the line; joined again it is one.
    std::string screen = t.capture();
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    EXPECT_NE(screen.find("tunedek: ERROR 53 at line  0 : File not found. Try re-typing the name. (nothere.txt: No "
                          "such file or directory)"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("STOPPED"), std::string::npos) << screen;  // the player's screen is gone
}

TEST_F(LibraryEndToEnd, AtNamesThePlaceholderFilesAndRowOneShowsTheirDiscTitleAtOnce) {
    std::remove((t.work_dir + "/library/CD" + id + ".CD").c_str());
    t.write_file("library/CD000000.CD", "Night Songs\r\nMidnight\r\n");
    start();
    ASSERT_EQ(t.row(1).find("Night Songs"), std::string::npos) << t.capture();
    t.send_keys("@", true);
    EXPECT_TRUE(t.wait_row(1, "DISC: Night Songs")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "TRACK: Midnight")) << t.capture();
    EXPECT_FALSE(read_file(t.work_dir + "/library/CD" + id + ".CD").empty());
}
