#include "player/batch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/version.hpp"
#include "player/start_up.hpp"
#include "support/test_rig.hpp"

namespace {
// The twelve-track disc's library file: titles, and a lyrics file for track 2.
std::string twelve_titles() {
    std::string file = "Twelve Songs\r\n";
    for (int k = 1; k <= 12; ++k) file += "Song number " + std::to_string(k) + "\r\n";
    return file + "\r\n";
}

struct Outcome {
    bool player_starts = false;
    int exit_code = -1;
    std::string out;
};

struct BatchTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    bool titles = true;

    App& app() { return *rig.app; }
    PlayerState& p() { return rig.app->player; }
    int16_t status() { return cd_status_flags(app().dev.drives, p().drive); }
    int16_t drive_track() {
        CdPosition position;
        cd_read_position(app().dev.drives, p().drive, position, p().toc);
        return position.track;
    }

    // The records as start-up leaves them just before the batch words.
    void prepare() {
        if (rig.app) return;
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        if (titles) rig.write_file("CD218267.CD", twelve_titles());
        rig.make();
        ::setenv("TUNEDEK", rig.dir.c_str(), 1);
        ASSERT_TRUE(start_up_before_screen(app()));
    }
    Outcome run(App& target, const std::string& line) {
        target.command_line = line;
        target.player.exit_code = -1;
        Outcome result;
        ::testing::internal::CaptureStdout();
        result.player_starts = run_batch_commands(target);
        result.out = ::testing::internal::GetCapturedStdout();
        result.exit_code = target.player.exit_code;
        return result;
    }
    Outcome run(const std::string& line) {
        prepare();
        return run(app(), line);
    }
};

struct TwoDriveBatchTest : BatchTest {
    TwoDriveBatchTest() { rig.cdrom_spec = "{dir}/twelve.disc;empty"; }
};

struct EmptyDriveBatchTest : BatchTest {
    EmptyDriveBatchTest() { rig.cdrom_spec = "empty"; }
};
}  // namespace

TEST(BatchWord, CodeAndArgument) {
    const std::pair<std::string, std::string> codes[] = {{"PLAY", "PLAY"}, {"PLAYTRACK:5", "PLAY"}, {"PLAYING", "PLAY"},
                                                         {"AB", "AB  "},   {"/?", "/?  "},          {"X:3", "X:3 "}};
    for (const auto& [word, code] : codes) EXPECT_EQ(command_code(word), code) << word;
    const std::pair<std::string, int> arguments[] = {
        {"PLAY", 0},       {"PLAY:3", 3},   {"PLAYTRACK:5", 5}, {"PLAY:-1", -1}, {"VOLU:150", 150},   {"VOLU:42.5", 42},
        {"VOLU:43.5", 44}, {"UNIT:2:3", 2}, {"VOLU:abc", 0},    {"VOLU: 7x", 7}, {"VOLU:1E9", 32767},
    };
    for (const auto& [word, value] : arguments) EXPECT_EQ(command_argument(word), value) << word;
}

TEST_F(BatchTest, PlayThenTnumAndALaterRunFindsTheTrackStillPlaying) {
    const Outcome played = run("PLAY:3 TNUM");
    EXPECT_FALSE(played.player_starts);
    EXPECT_EQ(played.exit_code, 0);
    EXPECT_EQ(played.out, "\nPlaying: Song number 3\n 3 \n");
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(drive_track(), 3);

    // The drive plays on; a new run on the same drives reads the track from it.
    rig.clock.advance(30);
    App later(app().dev);
    screen_init(later.screen, 25);
    ASSERT_TRUE(start_up_before_screen(later));
    const Outcome asked = run(later, "TNUM ELAP");
    EXPECT_EQ(asked.out, " 3 \n00:30\n");
    EXPECT_EQ(asked.exit_code, 0);
}

TEST_F(BatchTest, ReportingWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"TITL", "\nDisc: Twelve Songs\n"},
        {"TRAC", "\nPlaying: Song number 1\n"},
        {"TNUM", " 1 \n"},
        {"ELAP", "00:00\n"},
        {"VOLU:150", "Volume set to 99 \n"},
        {"VOLU:-5", "Volume set to 0 \n"},
        {"VOLU:42.5", "Volume set to 42 \n"},
        {"VERS", TUNEDEK_VERSION " - Dec 21/96 - Tunedek, the audio-CD player for text screens\n"},
        {"TNUM /?", " 1 \n1.30 - Dec 21/96 - Tunedek, the audio-CD player for text screens\n"},
        {"STOP", ""},
        {"LOCK", ""},
        {"UNLO", ""},
        {"play:2 tnum", "\nPlaying: Song number 2\n 2 \n"},  // any letter case
        {"PLAYTRACK:5", "\nPlaying: Song number 5\n"},
        {"PLAY:13", "\nPlaying: Song number 1\n"},  // no such track: the first
    };
    for (const auto& [line, want] : cases) {
        const Outcome got = run(line);
        EXPECT_EQ(got.out, want) << line;
        EXPECT_EQ(got.exit_code, 0) << line;
        EXPECT_FALSE(got.player_starts) << line;
    }
}

TEST_F(BatchTest, LrcPrintsATracksLyricsAsLrcAndNothingWithoutThem) {
    prepare();
    // A control byte in the file is the glyph of its code in the output, never the byte itself.
    rig.write_file("CD218267.T02", "; TITLE: x\r\n     150 Hel-lo world\r\n;WORDS: 0 30 -\r\n     300 Two \x0d\r\n");
    const Outcome got = run("LRC:2");
    EXPECT_EQ(got.exit_code, 0);
    EXPECT_EQ(got.out.substr(0, got.out.find("[length:")), "[ti:Song number 2]\n[al:Twelve Songs]\n");
    const std::string lines = "\n[00:02.00]<00:02.00>Hel<00:02.40>lo world\n[00:04.00]Two \xE2\x99\xAA\n";
    EXPECT_EQ(got.out.substr(got.out.size() - lines.size()), lines);
    for (const char* line : {"LRC:3", "LRC:99", "LRC:-1"}) {
        const Outcome none = run(line);
        EXPECT_EQ(none.out, "") << line;
        EXPECT_EQ(none.exit_code, 0) << line;
    }
}

TEST_F(BatchTest, VolumeReachesTheDrive) {
    run("VOLU:150");
    EXPECT_EQ(p().volume, 99);
    EXPECT_EQ(rig.drives->drive_states()[0].volume[0], 255);  // the top volume plays the disc as recorded
    run("VOLU:20");
    EXPECT_EQ(p().volume, 20);
    EXPECT_EQ(rig.drives->drive_states()[0].volume[3], 51);
}

TEST_F(BatchTest, UnknownWordsAreNamedAndTheNextWordRuns) {
    const Outcome got = run("XXXX TNUM AB PLAYING:4");
    EXPECT_EQ(got.out, "I don't know what 'XXXX'is!\n 1 \nI don't know what 'AB  'is!\n\nPlaying: Song number 4\n");
    EXPECT_EQ(got.exit_code, 0);
}

TEST_F(BatchTest, WordsEndAtTwoBlanksAndAFinalLetterIsNotRun) {
    EXPECT_EQ(run("TNUM  PLAY:3").out, " 1 \n");
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(run("TNUM X").out, " 1 \n");
    EXPECT_EQ(run("TNUM XY").out, " 1 \nI don't know what 'XY  'is!\n");
    // Leading blanks go; a CR or NUL ends the line.
    EXPECT_EQ(run("   TNUM\rTITL").out, " 1 \n");
}

TEST_F(BatchTest, ShortLinesStartThePlayerUntouched) {
    for (const char* line : {"", "!", "/?", "ABC", "   TNU", "PLA"}) {
        const Outcome got = run(line);
        EXPECT_TRUE(got.player_starts) << line;
        EXPECT_EQ(got.out, "") << line;
        EXPECT_EQ(got.exit_code, -1) << line;
    }
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
}

TEST_F(BatchTest, InfoListsEveryTrackAndTheTotal) {
    rig.write_file("CD218267.T02", "la la\r\n");
    const Outcome got = run("INFO");
    std::string want = "\nDisc: Twelve Songs\n\n";
    const char* lengths[] = {"04:08", "03:34", "03:17", "04:17", "03:41", "03:39",
                             "03:32", "03:46", "04:44", "04:25", "04:11", "05:10"};
    for (int k = 1; k <= 12; ++k) {
        char number[8];
        std::snprintf(number, sizeof number, "%3d.", k);
        want += std::string(number) + "  " + lengths[k - 1] + (k == 2 ? " * " : " - ") + "Song number " +
                std::to_string(k) + "\n";
    }
    want += "\nTotal time: 48:30   ( 218267 frames )\n";
    want += "freedb ID: 7c0b5e0c\nMusicBrainz ID: Eaq6hK2pfyjLR8hEPK76r795c2g-\n";
    EXPECT_EQ(got.out, want);
    EXPECT_EQ(got.exit_code, 0);
}

TEST_F(BatchTest, DsidPrintsTheDiscIds) {
    // Worked out from the twelve tracks' starts in seconds and the lead-out (library/disc_ids_test).
    const Outcome got = run("DSID");
    EXPECT_EQ(got.out, "freedb ID: 7c0b5e0c\nMusicBrainz ID: Eaq6hK2pfyjLR8hEPK76r795c2g-\n");
    EXPECT_EQ(got.exit_code, 0);
}

TEST_F(BatchTest, InfoMarksTheTracksOfAProgrammedPlayList) {
    titles = false;
    rig.write_file("CD218267.CD", twelve_titles().substr(0, twelve_titles().size() - 2) + "  3  5  3\r\n");
    const Outcome got = run("INFO");
    EXPECT_NE(got.out.find("  3.* 03:17 - Song number 3\n"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("  5.+ 03:41 - Song number 5\n"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("  4.  04:17 - Song number 4\n"), std::string::npos) << got.out;
}

TEST_F(BatchTest, TitlesAreUtf8WithoutControlBytes) {
    titles = false;
    rig.write_file("CD218267.CD", "Caf\x82 \x07\x1b[2J\r\nT\x94ne\r\n");
    const Outcome got = run("TITL TRAC");
    EXPECT_EQ(got.out, "\nDisc: Caf\xC3\xA9 \xE2\x80\xA2\xE2\x86\x90[2J\n\nPlaying: T\xC3\xB6ne\n");
    for (char c : got.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // A word typed in UTF-8 is named in the same letters.
    EXPECT_EQ(run("\xC3\x84\xC3\x96XY").out, "I don't know what '\xC3\x84\xC3\x96XY'is!\n");
}

TEST_F(BatchTest, RandomPlayPicksATrackOfTheDisc) {
    prepare();
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        app().random.seed(seed);
        run("PLAY:-1");
        ASSERT_GE(p().current_track, 1);
        ASSERT_LE(p().current_track, 12);
        EXPECT_EQ(drive_track(), p().current_track);
        seen.insert(p().current_track);
    }
    EXPECT_GT(seen.size(), 3u);
}

TEST_F(BatchTest, SingPlaysOneTrackOnly) {
    EXPECT_EQ(run("SING:5").out, "\nPlaying: Song number 5\n");
    EXPECT_EQ(drive_track(), 5);
    rig.clock.advance(3 * 60 + 40);  // track 5 is 3:41 long
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    rig.clock.advance(2);
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);

    run("PLAY:5");  // to the end of the disc
    rig.clock.advance(3 * 60 + 42);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(drive_track(), 6);
}

TEST_F(BatchTest, WaitEndsWithTheTrackAndNextPlaysTheOneAfter) {
    prepare();
    const double start = rig.clock.now();
    const Outcome got = run("PLAY:3 WAIT NEXT");
    EXPECT_EQ(
        got.out,
        "\nPlaying: Song number 3\nWaiting for song end (Press any key to continue).\n\nPlaying: Song number 4\n");
    EXPECT_EQ(got.exit_code, 0);
    // Track 3 is 3:17 long; the wait looks at the drive a few times a second.
    EXPECT_GE(rig.clock.now() - start, 197);
    EXPECT_LT(rig.clock.now() - start, 199);
    EXPECT_EQ(drive_track(), 4);
}

TEST_F(BatchTest, WaitEndsOnAKeyAndTakesIt) {
    prepare();
    rig.input.keys = {"x"};
    const double start = rig.clock.now();
    const Outcome got = run("PLAY:3 WAIT TNUM");
    EXPECT_EQ(got.out, "\nPlaying: Song number 3\nWaiting for song end (Press any key to continue).\n 3 \n");
    EXPECT_LT(rig.clock.now() - start, 1);
    EXPECT_TRUE(rig.input.keys.empty());
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
}

TEST_F(BatchTest, WaitOnAStoppedDriveEndsAtOnce) {
    prepare();
    const double start = rig.clock.now();
    EXPECT_EQ(run("WAIT").out, "Waiting for song end (Press any key to continue).\n");
    EXPECT_LT(rig.clock.now() - start, 1);
}

TEST_F(BatchTest, PlayingTestsEndTheRunWithZero) {
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"PLAY:2 IFST TNUM", "\nPlaying: Song number 2\n"},  // playing: ends here
        {"STOP IFST TNUM", " 0 \n"},                         // stopped: goes on
        {"STOP IFPL TNUM", ""},                              // stopped: ends here
        {"PLAY:2 IFPL TNUM", "\nPlaying: Song number 2\n 2 \n"},
    };
    for (const Case& c : cases) {
        const Outcome got = run(c.line);
        EXPECT_EQ(got.out, c.out) << c.line;
        EXPECT_EQ(got.exit_code, 0) << c.line;
        EXPECT_FALSE(got.player_starts) << c.line;
    }
}

TEST_F(BatchTest, NextAndPrevious) {
    EXPECT_EQ(
        run("PLAY:3 NEXT NEXT PREV").out,
        "\nPlaying: Song number 3\n\nPlaying: Song number 4\n\nPlaying: Song number 5\n\nPlaying: Song number 4\n");
    EXPECT_EQ(drive_track(), 4);
    EXPECT_EQ(run("PLAY:1 PREV").out, "\nPlaying: Song number 1\n\nPlaying: Song number 1\n");
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    EXPECT_EQ(run("PLAY:12 NEXT").out, "\nPlaying: Song number 12\n\nPlaying: Song number 12\n");
}

TEST_F(BatchTest, TrayWords) {
    run("PLAY:2 NODA");  // a disc is there: nothing
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    run("NOAU");  // a disc is there: out it goes
    EXPECT_TRUE(status() & CD_STATUS_DOOR_OPEN);
    EXPECT_EQ(run("NOAU").out, "");  // no disc: nothing, and no complaint
    EXPECT_TRUE(status() & CD_STATUS_DOOR_OPEN);
    run("NODA");  // no disc: the tray closes
    EXPECT_FALSE(status() & CD_STATUS_DOOR_OPEN);
    run("EJEC");
    EXPECT_TRUE(status() & CD_STATUS_DOOR_OPEN);
    const Outcome closed = run("EJEC TNUM");  // closes the open tray, and the disc is read again
    EXPECT_FALSE(status() & CD_STATUS_DOOR_OPEN);
    EXPECT_EQ(closed.exit_code, 0);
}

TEST_F(BatchTest, LockAndUnlock) {
    run("LOCK");
    EXPECT_TRUE(status() & CD_STATUS_DOOR_LOCKED);
    run("UNLO");
    EXPECT_FALSE(status() & CD_STATUS_DOOR_LOCKED);
}

TEST_F(BatchTest, NoexAndShiftStartThePlayer) {
    const Outcome noex = run("PLAY NOEX");
    EXPECT_TRUE(noex.player_starts);
    EXPECT_EQ(noex.out, "\nPlaying: Song number 1\n");
    EXPECT_EQ(drive_track(), 1);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);

    run("STOP");
    const Outcome first = run("NOEX PLAY:4");  // the words end at NOEX
    EXPECT_TRUE(first.player_starts);
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);

    rig.input.shift = SHIFT_LEFT;
    const Outcome shifted = run("TNUM");
    EXPECT_TRUE(shifted.player_starts);
    EXPECT_EQ(shifted.out, " 1 \n");
    rig.input.shift = SHIFT_RIGHT;
    EXPECT_TRUE(run("TNUM").player_starts);
    rig.input.shift = SHIFT_CTRL;
    EXPECT_FALSE(run("TNUM").player_starts);
}

TEST_F(BatchTest, ConfigReadsTheNamedFileAndStartsThePlayer) {
    // The letter case of the name is kept: the folder's random name has both cases.
    const std::string path = rig.write_file("Other.cfg", "INTRO = 20\r\nPATH =/somewhere/\r\n");
    const Outcome got = run("config:" + path);
    EXPECT_TRUE(got.player_starts);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(setting(app().settings, SET_INTRO), 20);
    EXPECT_EQ(p().data_path, "/somewhere/");
}

TEST_F(BatchTest, CheckWithADiscStartsThePlayer) {
    const Outcome got = run("CHECK");
    EXPECT_TRUE(got.player_starts);
    EXPECT_EQ(got.out, "");
}

TEST_F(BatchTest, HelpAndVersion) {
    const Outcome help = run("--help");
    EXPECT_FALSE(help.player_starts);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: tunedek", 0), 0u) << help.out;
    for (const char* word :
         {"CONFIG:",       "CHECK",    "UNIT",          "IFCD",    "IFAU",         "PLAY",     "SING", "WAIT", "NEXT",
          "PREV",          "STOP",     "EJEC",          "NOAU",    "NODA",         "INFO",     "TRAC", "TNUM", "TITL",
          "ELAP",          "VOLU",     "IFST",          "IFPL",    "SCAN",         "LOCK",     "UNLO", "VERS", "NOEX",
          "TUNEDEK_CDROM", "TUNEDEK ", "TUNEDEK_AUDIO", "BLASTER", "TUNEDEK_SEED", "--version",
          "DSID",          "TUNEDEK_LOOKUP", "TUNEDEK_MUSICBRAINZ_URL", "TUNEDEK_GNUDB_URL"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const Outcome version = run("--Version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("tunedek 1.30 - Dec 21/96\n", 0), 0u) << version.out;
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    EXPECT_FALSE(print_help_or_version("PLAY --help"));
}

TEST_F(TwoDriveBatchTest, UnitChoosesADriveOrEndsWithTwo) {
    const Outcome missing = run("UNIT:3 TNUM");
    EXPECT_EQ(missing.out, "Drive  3 not available!\n");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_FALSE(missing.player_starts);
    EXPECT_EQ(run("UNIT:0").out, "Drive  0 not available!\n");
    EXPECT_EQ(run("UNIT").exit_code, 2);

    const Outcome second = run("UNIT:2 IFCD PLAY");
    EXPECT_EQ(second.out, "Drive set to: 2  (E:)\n");
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(p().drive, p().first_drive + 1);

    const Outcome first = run("UNIT:1 TITL");
    EXPECT_EQ(first.out, "Drive set to: 1  (D:)\n\nDisc: Twelve Songs\n");
    EXPECT_EQ(first.exit_code, 0);
}

TEST_F(TwoDriveBatchTest, ScanListsEveryDrive) {
    const Outcome got = run("SCAN");
    EXPECT_EQ(got.out, " 1 (D:) 218267 > Twelve Songs\n 2 (E:)  > \n");
    EXPECT_EQ(p().display_mode, MODE_UNIT_SCAN);
    EXPECT_EQ(got.exit_code, 0);
}

TEST_F(EmptyDriveBatchTest, ConditionsAndMissingDiscEndWithOne) {
    struct Case {
        const char* line;
        const char* out;
        int code;
    };
    const Case cases[] = {
        {"IFCD PLAY", "", 1},
        {"PLAY TNUM", "No DISC in drive (D:)!\n", 1},
        {"IFAU TNUM", "", 1},
        {"TNUM", "No DISC in drive (D:)!\n", 1},
        {"CHECK", "No CD inserted.\n", 0},
        {"VERS", TUNEDEK_VERSION " - Dec 21/96 - Tunedek, the audio-CD player for text screens\n", 0},
        {"SCAN", " 1 (D:)  > \n", 0},
        {"UNIT:1 TNUM", "Drive set to: 1  (D:)\nNo DISC in drive (D:)!\n", 1},
    };
    for (const Case& c : cases) {
        const Outcome got = run(c.line);
        EXPECT_EQ(got.out, c.out) << c.line;
        EXPECT_EQ(got.exit_code, c.code) << c.line;
        EXPECT_FALSE(got.player_starts) << c.line;
    }
    EXPECT_TRUE(run("NOEX").player_starts);
}

TEST(BatchIfau, OneTrackDiscEndsWithOne) {
    TestRig rig{"{dir}/one.disc"};
    rig.write_file("one.disc", "00:02:00\nleadout 04:00:00\n");
    rig.make();
    ::setenv("TUNEDEK", rig.dir.c_str(), 1);
    ASSERT_TRUE(start_up_before_screen(*rig.app));
    rig.app->command_line = "IFAU TNUM";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(run_batch_commands(*rig.app));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(rig.app->player.exit_code, 1);
}
