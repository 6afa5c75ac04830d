// Files that are no files in the real program: a named pipe, /dev/zero and a folder in the place
// of each file it reads, each answered at once with a message naming the file, and the player
// going on. And the key that answers "Press any key..." before the screen is up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "e2e/tmux_harness.hpp"

namespace {
enum class Special { PIPE, ZERO, FOLDER };
constexpr Special SPECIALS[] = {Special::PIPE, Special::ZERO, Special::FOLDER};

const char* kind_text(Special kind) {
    switch (kind) {
        case Special::PIPE: return "a named pipe, not a file";
        case Special::ZERO: return "a device, not a file";
        case Special::FOLDER: return "a folder, not a file";
    }
    return "";
}

// Puts a special file of `kind` at `path`.
void plant(const std::string& path, Special kind) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (kind) {
        case Special::PIPE: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
        case Special::ZERO: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path; break;
        case Special::FOLDER: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path; break;
    }
}

// A file the player reads, planted as each kind of special file in turn: the error report names
// it and says what it is, a key goes on, and the player is up with its disc.
void each_special_file_is_reported(const std::function<std::string(TmuxHarness&)>& place) {
    for (Special kind : SPECIALS) {
        TmuxHarness t;
        t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
        const std::string path = place(t);
        plant(path, kind);
        t.start();
        ASSERT_TRUE(t.wait_for(kind_text(kind))) << path << "\n" << t.capture();
        const std::string screen = t.capture();
        EXPECT_NE(screen.find("Invalid file!"), std::string::npos) << screen;
        // Named by its path in the settings folder or the library, ending in its name.
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_NE(screen.find(name + ": " + kind_text(kind)), std::string::npos) << screen;
        ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
        t.send_keys("x", true);
        EXPECT_TRUE(t.wait_for("STOPPED")) << path << "\n" << t.capture();
        EXPECT_TRUE(t.wait_gone("Press any key...")) << t.capture();
    }
}
}  // namespace

TEST(SpecialFilesEndToEnd, TheSettingsFile) {
    each_special_file_is_reported([](TmuxHarness& t) { return t.work_dir + "/library/tunedek.cfg"; });
}

TEST(SpecialFilesEndToEnd, TheMessageFile) {
    each_special_file_is_reported([](TmuxHarness& t) { return t.work_dir + "/config/tunedek/tunedek.msg"; });
}

TEST(SpecialFilesEndToEnd, TheBigFontFile) {
    each_special_file_is_reported([](TmuxHarness& t) { return t.work_dir + "/config/tunedek/tunedek.fnt"; });
}

TEST(SpecialFilesEndToEnd, TheDiscInformationFile) {
    each_special_file_is_reported(
        [](TmuxHarness& t) { return t.work_dir + "/library/CD" + idnum_of(twelve_track_disc()) + ".CD"; });
}

TEST(SpecialFilesEndToEnd, TheDrivesSheetOrDiscFile) {
    const std::pair<Special, std::string> cases[] = {
        {Special::PIPE, "pipe.cue: cannot be read: a named pipe, not a file"},
        {Special::ZERO, "zero.disc: a device, not a file"},
        {Special::FOLDER, "folder.cue: cannot be read: a folder, not a file"},
    };
    for (const auto& [kind, problem] : cases) {
        TmuxHarness t;
        const std::string name = problem.substr(0, problem.find(':'));
        const std::string path = t.work_dir + "/" + name;
        plant(path, kind);
        t.env["TUNEDEK_CDROM"] = path;
        t.start();
        // The drive has no disc, and says why where the disc title stands; a .disc file is named
        // by its whole path.
        const std::string shown = kind == Special::ZERO ? t.work_dir + "/" + problem : problem;
        ASSERT_TRUE(t.wait_row(1, shown.substr(0, 64))) << t.capture();
        EXPECT_TRUE(t.wait_for("STOPPED")) << t.capture();
        // And the server serves on: another key gets an answer.
        t.send_keys("F2");
        EXPECT_TRUE(t.wait_for("CD Info")) << t.capture();
    }
}

TEST(StartUpErrorEndToEnd, PressAnyKeyTakesALetterAsItIsPressed) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.write_file("config/tunedek/tunedek.fnt", "5,3\r\n");  // a header and no glyphs
    t.start();
    ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
    EXPECT_NE(t.capture().find("tunedek.fnt"), std::string::npos) << t.capture();
    t.send_keys("q", true);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    // Nothing was echoed where the key was typed.
    EXPECT_EQ(t.capture().find("q\n"), std::string::npos) << t.capture();
}

TEST(StartUpErrorEndToEnd, AReportFromBeforeTheScreenIsShownOnItAndGoneAfterQuitting) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    plant(t.work_dir + "/config/tunedek/tunedek.msg", Special::FOLDER);
    t.start();
    ASSERT_TRUE(t.wait_for("tunedek.msg: a folder, not a file")) << t.capture();
    // On the player's own screen: its panel is up below the report.
    ASSERT_TRUE(t.wait_for("Press any key...")) << t.capture();
    EXPECT_NE(t.capture().find("<|O"), std::string::npos) << t.capture();
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_gone("Press any key...")) << t.capture();
    t.send_keys("M-x");
    ASSERT_EQ(t.wait_exit(), 0) << t.capture();
    const std::string left = t.capture();
    EXPECT_EQ(left.find("Invalid file!"), std::string::npos) << left;
    EXPECT_EQ(left.find("tunedek.msg"), std::string::npos) << left;
}
