// Batch words on the command line of the real program, with the drives resident between runs,
// and the large titles in a real terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/version.hpp"
#include "e2e/tmux_harness.hpp"
#include "support/http_server.hpp"

namespace {
// The twelve-track fixture is 48:30:17 long, so its IDNUM is 218267.
std::string library_with_titles(const std::string& disc_title = "Twelve Songs",
                                const std::string& first_title = "Song number 1") {
    std::string file = disc_title + "\r\n" + first_title + "\r\n";
    for (int k = 2; k <= 12; ++k) file += "Song number " + std::to_string(k) + "\r\n";
    return file + "\r\n";
}

struct BatchEndToEnd : ::testing::Test {
    TmuxHarness t;  // only its private environment, unless a test starts the terminal
    std::string out;
    void SetUp() override {
        t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
        t.write_file("library/CD218267.CD", library_with_titles());
    }
    // A drive left playing would keep its server alive long after the test.
    void TearDown() override {
        std::string ignored;
        run_plain(t.env, {"STOP"}, ignored);
    }
    int run(std::initializer_list<std::string> args) { return run_plain(t.env, args, out); }
};
}  // namespace

TEST_F(BatchEndToEnd, PlayReturnsWhileTheDiscPlaysAndALaterRunSeesTheTrack) {
    EXPECT_EQ(run({"PLAY:3", "TNUM"}), 0) << out;
    EXPECT_EQ(out, "\nPlaying: Song number 3\n 3 \n");
    EXPECT_EQ(run({"TNUM"}), 0) << out;
    EXPECT_EQ(out, " 3 \n");
    EXPECT_EQ(run({"ifst", "tnum"}), 0) << out;  // playing: ends at once
    EXPECT_EQ(out, "");
    EXPECT_EQ(run({"STOP", "IFPL", "TNUM"}), 0) << out;  // stopped: ends before TNUM
    EXPECT_EQ(out, "");
}

TEST_F(BatchEndToEnd, UnitOutOfRangeEndsWithTwo) {
    EXPECT_EQ(run({"UNIT:3", "TNUM"}), 2) << out;
    EXPECT_EQ(out, "Drive  3 not available!\n");
}

TEST_F(BatchEndToEnd, ConditionOnAnEmptyDriveEndsWithOneSilently) {
    t.env["TUNEDEK_CDROM"] = "empty";
    EXPECT_EQ(run({"IFCD", "PLAY"}), 1) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(run({"PLAY"}), 1) << out;
    EXPECT_EQ(out, "No DISC in drive (D:)!\n");
    EXPECT_EQ(run({"CHECK"}), 0) << out;
    EXPECT_EQ(out, "No CD inserted.\n");
}

TEST_F(BatchEndToEnd, VolumeIsClampedAndReported) {
    EXPECT_EQ(run({"VOLU:150"}), 0) << out;
    EXPECT_EQ(out, "Volume set to 99 \n");
}

TEST_F(BatchEndToEnd, InfoListsTheTracksAndTheTotal) {
    EXPECT_EQ(run({"INFO"}), 0) << out;
    const char* lengths[] = {"04:08", "03:34", "03:17", "04:17", "03:41", "03:39",
                             "03:32", "03:46", "04:44", "04:25", "04:11", "05:10"};
    std::string want = "\nDisc: Twelve Songs\n\n";
    for (int k = 1; k <= 12; ++k) {
        char number[8];
        std::snprintf(number, sizeof number, "%3d.", k);
        want += std::string(number) + "  " + lengths[k - 1] + " - Song number " + std::to_string(k) + "\n";
    }
    EXPECT_EQ(out, want + "\nTotal time: 48:30   ( 218267 frames )\n"
                          "freedb ID: 7c0b5e0c\nMusicBrainz ID: Eaq6hK2pfyjLR8hEPK76r795c2g-\n");
}

TEST_F(BatchEndToEnd, UnknownWordIsNamedAndTheNextRuns) {
    EXPECT_EQ(run({"xxxx", "TNUM"}), 0) << out;
    EXPECT_EQ(out, "I don't know what 'XXXX'is!\n 1 \n");
}

TEST_F(BatchEndToEnd, TwoBlanksInOneArgumentEndTheWords) {
    EXPECT_EQ(run({"TNUM  TITL"}), 0) << out;
    EXPECT_EQ(out, " 1 \n");
}

TEST_F(BatchEndToEnd, HelpAndVersion) {
    EXPECT_EQ(run({"--help"}), 0) << out;
    EXPECT_EQ(out.rfind("Usage: tunedek", 0), 0u) << out;
    EXPECT_NE(out.find("TUNEDEK_CDROM"), std::string::npos);
    EXPECT_EQ(run({"--VERSION"}), 0) << out;
    EXPECT_EQ(out.rfind("tunedek " TUNEDEK_VERSION " - Dec 21/96\n", 0), 0u) << out;
}

TEST_F(BatchEndToEnd, WaitEndsOnAKeyWithoutEnter) {
    t.start({"PLAY:3", "WAIT", "TNUM"});
    ASSERT_TRUE(t.wait_for("Waiting for song end (Press any key to continue).")) << t.capture();
    t.send_keys("x", true);
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
    EXPECT_NE(t.capture().find("continue).\n 3"), std::string::npos) << t.capture();
    EXPECT_EQ(t.capture().find('x'), std::string::npos) << t.capture();  // taken, not echoed
}

TEST_F(BatchEndToEnd, LargeTrackAndDiscTitles) {
    // "TS" and "ST" in the built-in font: T is ▀▀█▀▀ over a stem, S begins ▄▀▀▀▀.
    t.write_file("library/CD218267.CD", library_with_titles("ST", "TS"));
    t.start();
    ASSERT_TRUE(t.wait_row(2, "TS")) << t.capture();
    t.send_keys("F5");
    ASSERT_TRUE(t.wait_cells(4, 1, 12, "▀▀█▀▀ ▄▀▀▀▀ ")) << t.capture();
    EXPECT_EQ(t.cells(5, 1, 12), "  █   ▀▄▄▄  ");
    EXPECT_NE(t.capture(true).find("\x1b[31m▀▀█▀▀"), std::string::npos) << t.capture(true);  // red
    t.send_keys("F6");
    ASSERT_TRUE(t.wait_cells(4, 1, 12, "▄▀▀▀▀ ▀▀█▀▀ ")) << t.capture();
    EXPECT_EQ(t.cells(5, 1, 12), "▀▄▄▄    █   ");
    EXPECT_NE(t.capture(true).find("\x1b[35m▄▀▀▀▀"), std::string::npos) << t.capture(true);  // magenta
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A start-up file that cannot be read costs a batch run one line on standard error: no screen
// is drawn into its output, no key is waited for, and the words run on the built-in settings.
TEST_F(BatchEndToEnd, ABadStartUpFileIsOneLineOnStandardErrorAndTheWordsGoOn) {
    const struct {
        std::vector<std::string> planted;  // "folder:" "fifo:" or "huge:" and the path under work_dir
        size_t lines;
    } cases[] = {
        {{"folder:config/tunedek/tunedek.msg"}, 1},
        {{"fifo:config/tunedek/tunedek.cfg"}, 1},
        {{"fifo:library/tunedek.cfg"}, 1},
        {{"huge:config/tunedek/tunedek.fnt"}, 1},
        {{"folder:config/tunedek/tunedek.msg", "fifo:config/tunedek/tunedek.fnt"}, 2},
    };
    for (const auto& c : cases) {
        TmuxHarness b;
        b.env["TUNEDEK_CDROM"] = b.write_file("twelve.disc", twelve_track_disc());
        for (const std::string& plant : c.planted) {
            const std::string kind = plant.substr(0, plant.find(':'));
            const std::string path = b.work_dir + "/" + plant.substr(plant.find(':') + 1);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            if (kind == "folder") {
                ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
            } else if (kind == "fifo") {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            }
            if (kind == "huge") std::filesystem::resize_file(b.write_file(plant.substr(5), ""), uintmax_t{1} << 31);
        }
        const std::string out = b.work_dir + "/out", err = b.work_dir + "/err";
        const double began = steady_seconds();
        b.start_script("exec </dev/null >" + shell_quote(out) + " 2>" + shell_quote(err) + "; " +
                       b.player_command({"TNUM"}));
        EXPECT_EQ(b.wait_exit(20), 0) << c.planted[0];
        EXPECT_LT(steady_seconds() - began, 10) << c.planted[0];
        EXPECT_EQ(file_contents(out), " 1 \n") << c.planted[0];
        const std::string errors = file_contents(err);
        EXPECT_EQ(static_cast<size_t>(std::count(errors.begin(), errors.end(), '\n')), c.lines) << errors;
        for (const std::string& plant : c.planted) {
            const std::string name = std::filesystem::path(plant.substr(plant.find(':') + 1)).filename().string();
            EXPECT_NE(errors.find(name), std::string::npos) << errors;
        }
        EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
    }
}

TEST(SheetEndToEnd, ASheetInShiftJisShowsItsTitlesReadInItsOwnCodePage) {
    TmuxHarness t;
    std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    // Sixteen-bit stereo at 44.1 kHz, three seconds of silence.
    const unsigned char format[] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    wav.append(reinterpret_cast<const char*>(format), sizeof format);
    const uint32_t data = 3 * 44100 * 4;
    wav += "data" + std::string{static_cast<char>(data & 0xFF), static_cast<char>(data >> 8 & 0xFF),
                                static_cast<char>(data >> 16 & 0xFF), static_cast<char>(data >> 24)};
    wav += std::string(data, '\0');
    t.write_file("rip/a.wav", wav);
    // 東京事変, 教育 α±, 林檎の唄 as a Japanese ripper saved them. Read as Windows-1252, α± would
    // come out as "ƒ¿}".
    t.env["TUNEDEK_CDROM"] = t.write_file("rip/disc.cue",
                                          "PERFORMER \"\x93\x8C\x8B\x9E\x8E\x96\x95\xCF\"\r\n"
                                          "TITLE \"\x8B\xB3\x88\xE7 \x83\xBF\x81\x7D\"\r\n"
                                          "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                                          "    TITLE \"\x97\xD1\x8C\xE7\x82\xCC\x89\x53\"\r\n    INDEX 01 00:00:00\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    ASSERT_TRUE(t.wait_for("α±")) << t.capture();
    EXPECT_EQ(t.capture().find("ƒ¿"), std::string::npos) << t.capture();
}
