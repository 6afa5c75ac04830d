#include "library/disc_info.hpp"
#include "library/disc_titles.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/playlist.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "support/test_rig.hpp"
#include "tui/error_trap.hpp"

namespace {
// Three tracks of 200 seconds: the IDNUM is 045000.
const char* THREE_TRACKS = "00:02:00\n03:22:00\n06:42:00\nleadout 10:02:00\n";
const char* INFO_NAME = "CD045000.CD";

std::vector<int16_t> steps_of(const PlayList& list) {
    std::vector<int16_t> steps;
    for (int i = 1; i <= list.step_count; ++i) steps.push_back(list.steps[static_cast<size_t>(i)]);
    return steps;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct DiscInfoTest : ::testing::Test {
    TestRig rig{"{dir}/three.disc"};
    void SetUp() override {
        rig.write_file("three.disc", THREE_TRACKS);
        rig.start();
    }
    App& app() { return *rig.app; }
    void identify() { identify_disc(app()); }
    std::string file(const std::string& name) { return read_bytes(rig.dir / name); }
};

// Makes every write to a file fail, even for root, for the life of the object.
struct FailingWrites {
    rlimit saved{};
    void (*saved_handler)(int) = nullptr;
    std::filesystem::path dir;
    FailingWrites(const std::filesystem::path& directory) : dir(directory) {
        ::chmod(dir.c_str(), 0555);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 4;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
        ::chmod(dir.c_str(), 0700);
    }
};
}  // namespace

TEST(ParsePlaylistLine, ReadsThreeCharacterFields) {
    struct Case {
        std::string line;
        std::vector<int16_t> steps;
    };
    const Case cases[] = {
        {"  5 12  0  3", {5, 12, 0, 3}},
        {" 13  5 99", {5}},                           // beyond the 12 tracks: dropped
        {" -1  4  7", {4, 7}},                        // negative: dropped
        {"  5abc  7", {5, 0, 7}},                     // no number reads as a pause
        {"  5 1", {5, 1}},                            // a short last field
        {"5 12", {2}},                                // "5 1" reads 51 (blanks ignored), dropped
        {"  3", {3}},                                 // a single step that is not 1 is a programme
        {std::string("\x01\xff\x00  2", 6), {0, 2}},  // binary bytes read as no number
    };
    for (const Case& c : cases) {
        PlayList list;
        parse_playlist_line(list, c.line, 12, 0, true);
        EXPECT_EQ(steps_of(list), c.steps) << c.line;
        EXPECT_TRUE(list.programmed) << c.line;
    }
}

TEST(ParsePlaylistLine, TracksInDiscOrderAreNoProgramme) {
    for (const char* line : {"  1  2  3", "  1", "", " 40 50"}) {
        PlayList list;
        list.marker = 7;
        parse_playlist_line(list, line, 12, 0, true);
        EXPECT_EQ(list.step_count, 0) << line;
        EXPECT_EQ(list.marker, 1) << line;
        EXPECT_FALSE(list.programmed) << line;
    }
}

TEST(ParsePlaylistLine, ProgrammedPlayWaitsForTheSetting) {
    PlayList list;
    parse_playlist_line(list, "  3  1  3", 12, 0, false);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{3, 1, 3}));
    EXPECT_FALSE(list.programmed);
    EXPECT_EQ(list.track_uses[3], 2);
    EXPECT_EQ(list.track_uses[1], 1);
}

TEST(ParsePlaylistLine, StopsAtOneHundredSteps) {
    std::string line;
    for (int i = 0; i < 130; ++i) line += "  2";
    PlayList list;
    parse_playlist_line(list, line, 12, 0, true);
    EXPECT_EQ(list.step_count, 100);
    EXPECT_EQ(list.track_uses[2], 100);
}

TEST(PlaylistLine, RightAlignsEveryStepInThreeCharacters) {
    PlayList list;
    list.step_count = 4;
    list.steps[1] = 5, list.steps[2] = 12, list.steps[3] = 0, list.steps[4] = 3;
    EXPECT_EQ(playlist_line(list), "  5 12  0  3");
    list.step_count = 0;
    EXPECT_EQ(playlist_line(list), "");
}

TEST_F(DiscInfoTest, ADiscWithoutFileGetsTheDefaults) {
    app().settings.numeric[SET_EDIT].value = 1;
    identify();
    EXPECT_EQ(app().disc.idnum, "045000");
    EXPECT_EQ(app().disc.disc_title, INFO_NAME);
    EXPECT_EQ(app().disc.track_titles[1], "Track 1");
    EXPECT_EQ(app().disc.track_titles[99], "Track 99");
    EXPECT_EQ(app().disc.info_file_exists, 0);
    EXPECT_EQ(app().disc.edit_request, 1);
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_FALSE(app().playlist.programmed);
    // Nothing is saved until the disc title has been changed.
    write_disc_info_file(app());
    EXPECT_FALSE(std::filesystem::exists(rig.dir / INFO_NAME));
}

TEST_F(DiscInfoTest, ReadsTitlesAndPlaylistWithEitherLineEnd) {
    for (const char* end : {"\r\n", "\n"}) {
        const std::string e = end;
        rig.write_file(INFO_NAME, "My Disc" + e + "One" + e + "Two" + e + "Three" + e + "  3  1  0" + e);
        identify();
        EXPECT_EQ(app().disc.info_file_exists, 1);
        EXPECT_EQ(app().disc.disc_title, "My Disc");
        EXPECT_EQ(app().disc.track_titles[1], "One");
        EXPECT_EQ(app().disc.track_titles[3], "Three");
        EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{3, 1, 0}));
        EXPECT_TRUE(app().playlist.programmed);  // PRG is 1 by default
        EXPECT_EQ(app().playlist.marker, 1);
    }
}

TEST_F(DiscInfoTest, FewerLinesThanTracksKeepTheDefaults) {
    rig.write_file(INFO_NAME, "My Disc\r\nOne\r\n");
    identify();
    EXPECT_EQ(app().disc.track_titles[1], "One");
    EXPECT_EQ(app().disc.track_titles[2], "Track 2");
    EXPECT_EQ(app().disc.track_titles[3], "Track 3");
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));  // no PlayList line: all tracks
    EXPECT_FALSE(app().playlist.programmed);
}

TEST_F(DiscInfoTest, MoreLinesThanTracksReadTheNextAsThePlaylist) {
    rig.write_file(INFO_NAME, "D\nA\nB\nC\nFour\n  2  1\n");
    identify();
    EXPECT_EQ(app().disc.track_titles[3], "C");
    EXPECT_EQ(app().disc.track_titles[4], "Track 4");
    // "Four" is the PlayList line: no number, so the list is all tracks.
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_FALSE(app().playlist.programmed);
}

TEST_F(DiscInfoTest, APlaylistOfPausesOnlyIsAllTracks) {
    rig.write_file(INFO_NAME, "D\nA\nB\nC\n  0  0  0\n");
    identify();
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(app().playlist.marker, 4);
}

TEST_F(DiscInfoTest, APlaylistStartingWithAPauseIsStillAProgramme) {
    rig.write_file(INFO_NAME, "D\nA\nB\nC\n  0  3  1\n");
    identify();
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{0, 3, 1}));
    EXPECT_TRUE(app().playlist.programmed);
}

TEST_F(DiscInfoTest, AHandTypedLowerCaseNameIsFound) {
    rig.write_file("cd045000.cd", "Typed\nA\n");
    identify();
    EXPECT_EQ(app().disc.disc_title, "Typed");
    EXPECT_EQ(app().disc.track_titles[1], "A");
}

TEST_F(DiscInfoTest, AnEmptyFileKeepsTheDefaultTitle) {
    rig.write_file(INFO_NAME, "");
    identify();
    EXPECT_EQ(app().disc.info_file_exists, 1);
    EXPECT_EQ(app().disc.disc_title, INFO_NAME);
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(DiscInfoTest, BinaryBytesAndLongTitlesStayAsTheFileHasThem) {
    const std::string long_title(200, 'x');
    const std::string binary("b\x01\x00\xfe\x1a", 5);
    rig.write_file(INFO_NAME, "Caf\xc3\xa9\r\n" + long_title + "\r\n" + binary + "\r\n\xff\xfe\r\n\x80\x81\x82\r\n");
    identify();
    // Not valid UTF-8 as a whole: the file is code page 437, every byte as its glyph.
    EXPECT_EQ(app().disc.disc_title, "Caf\u251C\u2310");
    EXPECT_EQ(app().disc.track_titles[1], long_title);
    EXPECT_EQ(app().disc.track_titles[2], "b\u263A \u25A0\u2192");
    EXPECT_EQ(app().disc.track_titles[3], "\u00A0\u25A0");
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 3}));
    // Reading never writes the file back.
    EXPECT_EQ(file(INFO_NAME).substr(0, 5), "Caf\xc3\xa9");
}

TEST_F(DiscInfoTest, WrittenFileReadsBackTheSame) {
    identify();
    DiscRecord& disc = app().disc;
    disc.disc_title = "Best Of";
    disc.track_titles[1] = "Alpha";
    disc.track_titles[2] = std::string(70, 'b');  // longer than the 64 shown
    disc.track_titles[3] = "";
    app().playlist.step_count = 4;
    app().playlist.steps[1] = 3, app().playlist.steps[2] = 0, app().playlist.steps[3] = 1, app().playlist.steps[4] = 3;
    write_disc_info_file(app());
    EXPECT_EQ(file(INFO_NAME), "Best Of\r\nAlpha\r\n" + std::string(70, 'b') + "\r\n\r\n  3  0  1  3\r\n");

    disc = DiscRecord{};
    app().playlist = PlayList{};
    identify();
    EXPECT_EQ(disc.disc_title, "Best Of");
    EXPECT_EQ(disc.track_titles[1], "Alpha");
    EXPECT_EQ(disc.track_titles[2], std::string(70, 'b'));
    EXPECT_EQ(disc.track_titles[3], "");
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{3, 0, 1, 3}));
}

TEST_F(DiscInfoTest, ATitleHoldingASlashKeepsItsPerformerApartAfterThePlayList) {
    identify();
    DiscRecord& disc = app().disc;
    disc.disc_title = "The Band / Best Of";
    disc.track_titles[1] = "Either / Or";
    disc.title_parts[1] = "Either / Or";
    disc.track_titles[2] = "Guest / Either / Or";
    disc.title_parts[2] = "Either / Or";
    disc.track_titles[3] = "Guest / Plain";
    app().playlist.step_count = 1;
    app().playlist.steps[1] = 2;
    write_disc_info_file(app());
    // Readers that stop at the PlayList see the titles as before.
    EXPECT_EQ(file(INFO_NAME), "The Band / Best Of\r\nEither / Or\r\nGuest / Either / Or\r\nGuest / Plain\r\n  2\r\n"
                               ";TITLE  1: Either / Or\r\n;TITLE  2: Either / Or\r\n");
    disc = DiscRecord{};
    identify();
    EXPECT_EQ(track_names(disc, 1).title, "Either / Or");
    EXPECT_EQ(track_names(disc, 1).artist, "The Band");
    EXPECT_EQ(track_names(disc, 2).title, "Either / Or");
    EXPECT_EQ(track_names(disc, 2).artist, "Guest");
    EXPECT_EQ(track_names(disc, 3).title, "Plain");
    // A file of the older form splits at the slash as it always did.
    rig.write_file(INFO_NAME, "The Band / Best Of\r\nEither / Or\r\n\r\n\r\n  1\r\n");
    disc = DiscRecord{};
    identify();
    EXPECT_EQ(track_names(disc, 1).title, "Or");
}

TEST_F(DiscInfoTest, WritingReplacesADifferentlyCasedFile) {
    rig.write_file("cd045000.cd", "Typed\nA\nB\nC\n");
    identify();
    app().disc.disc_title = "Retitled";
    write_disc_info_file(app());
    EXPECT_EQ(file(INFO_NAME), "Retitled\r\nA\r\nB\r\nC\r\n  1  2  3\r\n");
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "cd045000.cd"));
}

TEST_F(DiscInfoTest, AnUntitledDiscKeepsItsEditedTitlesAndPlayList) {
    identify();
    write_disc_info_file(app());  // nothing changed: nothing to keep
    EXPECT_FALSE(std::filesystem::exists(rig.dir / INFO_NAME));
    app().disc.track_titles[2] = "Typed";
    write_disc_info_file(app());
    EXPECT_EQ(file(INFO_NAME), "CD045000.CD\r\nTrack 1\r\nTyped\r\nTrack 3\r\n  1  2  3\r\n");

    std::filesystem::remove(rig.dir / INFO_NAME);
    identify();
    app().playlist.steps[1] = 3, app().playlist.steps[3] = 1;  // a PlayList, titles untouched
    write_disc_info_file(app());
    EXPECT_EQ(file(INFO_NAME), "CD045000.CD\r\nTrack 1\r\nTrack 2\r\nTrack 3\r\n  3  2  1\r\n");
    identify();
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{3, 2, 1}));
}

TEST_F(DiscInfoTest, EveryCodePageCharacterSurvivesASaveAsUtf8) {
    std::string codes;
    for (int code = 1; code <= 255; ++code) codes += static_cast<char>(code);
    const std::string all = cp437_to_utf8(codes);
    identify();
    app().disc.disc_title = all;
    app().disc.track_titles[2] = "Fr\u00E8re " + all;
    write_disc_info_file(app());
    const std::string bytes = file(INFO_NAME);
    EXPECT_TRUE(is_valid_utf8(bytes));
    EXPECT_NE(bytes.find("Fr\xC3\xA8re"), std::string::npos);  // as any Linux editor shows it
    size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    EXPECT_EQ(lines, 5u);  // codes 10 and 13 split no line
    app().disc = DiscRecord{};
    identify();
    EXPECT_EQ(app().disc.disc_title, all);
    EXPECT_EQ(app().disc.track_titles[1], "Track 1");
    EXPECT_EQ(app().disc.track_titles[2], "Fr\u00E8re " + all);
    EXPECT_EQ(app().disc.track_titles[3], "Track 3");
}

TEST_F(DiscInfoTest, OldCodePageFilesAndAByteOrderMarkRead) {
    const std::string cases[][2] = {
        {"Fr\x8Are\r\n\xC3\x9A\r\n", "Fr\u00E8re"},  // not UTF-8 as a whole: code page 437 throughout
        {"\xEF\xBB\xBF" "Fr\xC3\xA8re\r\n", "Fr\u00E8re"},  // UTF-8 with its mark: the mark is no part of the title
    };
    for (const auto& [bytes, title] : cases) {
        rig.write_file(INFO_NAME, bytes);
        identify();
        EXPECT_EQ(app().disc.disc_title, title) << bytes;
    }
}

TEST_F(DiscInfoTest, NothingIsWrittenWithoutAnIdnumOrATitle) {
    identify();
    app().disc.disc_title = "";
    write_disc_info_file(app());
    app().disc.disc_title = "Named";
    app().disc.idnum.clear();
    write_disc_info_file(app());
    for (const auto& entry : std::filesystem::directory_iterator(rig.dir))
        EXPECT_NE(entry.path().extension(), ".CD") << entry.path();
}

TEST_F(DiscInfoTest, AnEmptyIdnumReadsNothing) {
    rig.write_file("CD.CD", "Wrong\n");
    app().disc.idnum.clear();
    app().disc.disc_title = "Kept";
    read_disc_info_file(app());
    EXPECT_EQ(app().disc.disc_title, "Kept");
}

TEST_F(DiscInfoTest, AFailedWriteKeepsTheOldFile) {
    rig.write_file(INFO_NAME, "Old\nA\nB\nC\n");
    identify();
    app().disc.disc_title = "New title that is long enough";
    {
        FailingWrites failing(rig.dir);
        EXPECT_THROW(write_disc_info_file(app()), TrapError);
    }
    EXPECT_EQ(file(INFO_NAME), "Old\nA\nB\nC\n");
}

TEST_F(DiscInfoTest, LyricFilesMarkTheirTracks) {
    rig.write_file(INFO_NAME, "D\nA\nB\nC\n");
    for (const char* name : {"CD045000.T01", "cd045000.t03", "CD045000.T07", "CD045000.TXX", "CD045000.T022",
                             "CD045001.T02", "CD045000.T00"})
        rig.write_file(name, "la\n");
    std::filesystem::create_directory(rig.dir / "CD045000.T02");
    identify();
    EXPECT_EQ(app().disc.has_lyrics[1], 1);
    EXPECT_EQ(app().disc.has_lyrics[2], 0);
    EXPECT_EQ(app().disc.has_lyrics[3], 1);
    EXPECT_EQ(app().disc.has_lyrics[7], 0);  // beyond the disc's tracks
    EXPECT_EQ(app().disc.album, 0);
}

TEST_F(DiscInfoTest, AnUntitledDiscGetsNoLyricScanButItsAlbumIsRead) {
    rig.write_file(INFO_NAME, "D\nTrack 1\nTwo\nThree\n");
    rig.write_file("CD045000.T02", "la\n");
    rig.write_file("cd045000.alb", "; album\r\n@SONG:   three\r\n@song: Two\r\n@SONG: Tw\r\n@SONG: Track 1 \r\n");
    identify();
    EXPECT_EQ(app().disc.album, 1);
    EXPECT_EQ(app().disc.has_lyrics[1], 0);  // the heading's title has a trailing blank
    EXPECT_EQ(app().disc.has_lyrics[2], 0);  // its lyrics file is not scanned; its heading is lower case
    EXPECT_EQ(app().disc.has_lyrics[3], 1);  // leading blanks removed, case ignored
}

TEST_F(DiscInfoTest, IdentifyResetsTheProgrammeAndTheRepeatMode) {
    struct Case {
        int16_t rept, before, after;
    };
    const Case cases[] = {{2, REPEAT_NONE, 2}, {7, REPEAT_ONE, 0}, {3, REPEAT_AB, 3}, {1, REPEAT_DRIVE, REPEAT_DRIVE}};
    for (const Case& c : cases) {
        app().settings.numeric[SET_REPT].value = c.rept;
        app().player.repeat_mode = c.before;
        app().playlist.programmed = true;
        app().playlist.marker = 3;
        app().playlist.current_step = 2;
        identify();
        EXPECT_EQ(app().player.repeat_mode, c.after) << c.rept;
        EXPECT_FALSE(app().playlist.programmed);
        EXPECT_EQ(app().playlist.marker, 4);  // the file-less disc's list is all tracks
        EXPECT_EQ(app().player.track_count, 3);
    }
}
