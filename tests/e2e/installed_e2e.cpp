// The program as `make install` puts it in place, started with an empty home: its settings and
// library land where Linux keeps them, never in the folder it was started in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/tmux_harness.hpp"

namespace fs = std::filesystem;

namespace {
const char* const DISC = "00:02:00\n04:02:00\nleadout 08:02:00\n";

bool wait_for_file(const std::string& path, double seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(path) && fs::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::set<std::string> files_under(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Installs the build under `prefix` as `make install` does, with a manifest of its own so a
// user's install_manifest.txt is left alone.
void install_under(const std::string& prefix) {
    const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + TUNEDEK_BUILD_DIR +
                                "' --component Unspecified --prefix '" + prefix + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The player of `player` (its folder, its variables) in the terminal of `terminal`, with HOME as
// given and none of the variables that would name its folders.
void start_at_home(TmuxHarness& terminal, TmuxHarness& player, const std::string& home) {
    player.env.erase("TUNEDEK");
    player.env.erase("XDG_CONFIG_HOME");
    player.env.erase("XDG_DATA_HOME");
    player.env["HOME"] = home;
    fs::remove(player.work_dir + "/exit-code");
    terminal.start_script("unset TUNEDEK XDG_CONFIG_HOME XDG_DATA_HOME; " + player.player_command({}));
}
}  // namespace

TEST(InstalledEndToEnd, WithAnEmptyHomeTheFilesLandInTheXdgFolders) {
    TmuxHarness t;
    const std::string prefix = t.work_dir + "/prefix";
    install_under(prefix);
    for (const char* installed : {"bin/tunedek", "bin/charport", "share/man/man1/tunedek.1", "share/man/man1/charport.1",
                                  "share/applications/tunedek.desktop", "share/bash-completion/completions/tunedek",
                                  "share/doc/tunedek/README.md", "share/doc/tunedek/docs/karaoke.png"})
        EXPECT_TRUE(fs::exists(prefix + "/" + installed)) << installed;
    t.binary = prefix + "/bin/tunedek";
    const std::string home = t.work_dir + "/home";
    fs::create_directories(home);
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    start_at_home(t, t, home);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();

    // W: the titles and PlayList, into the library. A disc title typed first gives it something
    // to keep (the editor saves it too, so that file goes before W).
    const std::string library = home + "/.local/share/tunedek/";
    const std::string stem = "CD" + idnum_of(DISC);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    t.send_keys("BSpace");
    t.send_keys("Home Tape", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "Home Tape")) << t.capture();
    t.send_keys("Escape");
    ASSERT_TRUE(wait_for_file(library + stem + ".CD")) << t.capture();
    fs::remove(library + stem + ".CD");
    t.send_keys("W", true);
    EXPECT_TRUE(wait_for_file(library + stem + ".CD")) << t.capture();
    // F9 W: the settings, into the settings folder.
    t.send_keys("F9");
    ASSERT_TRUE(t.wait_for("CONFIGURATION")) << t.capture();
    t.send_keys("W", true);
    EXPECT_TRUE(wait_for_file(home + "/.config/tunedek/tunedek.cfg")) << t.capture();
    // A lyrics save: into the library.
    t.send_keys("F3");
    ASSERT_TRUE(t.wait_for("M=Mode(Lyrics )")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("Line:  1")) << t.capture();
    t.send_keys("Sung words", true);
    ASSERT_TRUE(t.wait_for("Sung words")) << t.capture();
    t.send_keys("Escape");
    EXPECT_TRUE(wait_for_file(library + stem + ".T01")) << t.capture();

    EXPECT_EQ(files_under(home), (std::set<std::string>{".config/tunedek/tunedek.cfg", ".local/share/tunedek/" + stem + ".CD",
                                                         ".local/share/tunedek/" + stem + ".T01"}));
    // The folder the player was started in (work_dir, see player_command) got nothing.
    for (const std::string& name : files_under(t.work_dir)) {
        EXPECT_TRUE(name.rfind("home/", 0) == 0 || name.rfind("prefix/", 0) == 0 || name.rfind("run/", 0) == 0 ||
                    name == "two.disc")
            << name;
    }
}

TEST(InstalledEndToEnd, ALibraryInTheCurrentFolderIsNamedOnceAndLeftAsItWas) {
    TmuxHarness t;
    const std::string home = t.work_dir + "/home";
    fs::create_directories(home);
    t.env["TUNEDEK_CDROM"] = t.write_file("two.disc", DISC);
    const std::string old_titles = "Old Band / Old Disc\r\n";
    const std::string old_file = t.write_file("CD" + idnum_of(DISC) + ".CD", old_titles);
    start_at_home(t, t, home);
    ASSERT_TRUE(t.wait_for("TUNEDEK=.")) << t.capture();
    EXPECT_NE(t.row(1).find("This folder's library is not used: start with TUNEDEK=. for it"), std::string::npos)
        << t.capture();
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();

    // Told once: the next start in the same folder says nothing of it.
    TmuxHarness again;
    start_at_home(again, t, home);
    ASSERT_TRUE(again.wait_for("STOPPED")) << again.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(again.capture().find("TUNEDEK=."), std::string::npos) << again.capture();
    again.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0) << again.capture();

    std::ifstream in(old_file, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), old_titles);

    // And with TUNEDEK=. it is the library: its titles show.
    TmuxHarness third;
    t.env["TUNEDEK"] = ".";
    third.start_script(t.player_command({}));
    EXPECT_TRUE(third.wait_for("Old Disc")) << third.capture();
}
