#include "library/lyrics_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/disc_info.hpp"
#include "lyrics/lyric_store.hpp"
#include "support/audio_fixtures.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
struct Line {
    std::string text;
    int32_t time;
};

// Reads `lines` whole into a fresh store and checks every line that came out.
void expect_read(const std::vector<std::string>& lines, const std::vector<Line>& want) {
    LyricStore store;
    store.text[want.size() + 1] = "left over";
    size_t next = 0;
    read_lyric_lines(store, lines, next, false);
    ASSERT_EQ(store.count, static_cast<int16_t>(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(store.text[k + 1], want[k].text) << k + 1;
        EXPECT_EQ(store.time[k + 1], want[k].time) << k + 1;
    }
    EXPECT_EQ(store.text[want.size() + 1], "");
    EXPECT_EQ(store.time[0], 1);
    EXPECT_EQ(next, lines.size());
}
}  // namespace

TEST(ReadLyricLines, ALineStartingWithANumberIsTimedAndItsTextStartsAtCharacterTen) {
    expect_read({"99 words are sung here", "     150 Timed line", "   75", "0 is no time", "Plain words"},
                {{"are sung here", 99}, {"Timed line", 150}, {"", 150}, {"0 is no time", 150}, {"Plain words", 150}});
}

TEST(ReadLyricLines, CommentsAreSkippedAndEmptyLinesAreLines) {
    expect_read({"; TITLE: Song", ";", "", "words", " ;not a comment"},
                {{"", NO_TIME}, {"words", NO_TIME}, {" ;not a comment", NO_TIME}});
}

TEST(ReadLyricLines, UntimedLinesBeforeTheFirstTimeHaveNoneAndLaterOnesInheritIt) {
    expect_read({"first", "second", "     300 third", "fourth", "     450 fifth"},
                {{"first", NO_TIME}, {"second", NO_TIME}, {"third", 300}, {"fourth", 300}, {"fifth", 450}});
}

TEST(ReadLyricLines, TimesNeverDecreaseDownTheFileAndALineWrittenWithoutATimeHasNone) {
    expect_read({"     500 a", "     200 b", "  999999 c", "     -20 d", "     600 e", "    1e30 f"},
                {{"a", 500}, {"b", 500}, {"c", NO_TIME}, {"d", 500}, {"e", 600}, {"f", 2147483647}});
}

TEST(ReadLyricLines, ANegativeTimeBeforeAnyOtherIsNoTime) {
    expect_read({"      -5 early", "    12.5 rounded to even", "    13.5 up"},
                {{"early", NO_TIME}, {"rounded to even", 12}, {"up", 14}});
}

TEST(ReadLyricLines, AnEmptyFileOrOnlyCommentsGiveNoLines) {
    expect_read({}, {});
    expect_read({"; only", "; comments"}, {});
}

TEST(ReadLyricLines, StopsAfterFiveHundredLines) {
    std::vector<std::string> lines(505, "la");
    LyricStore store;
    size_t next = 0;
    read_lyric_lines(store, lines, next, false);
    EXPECT_EQ(store.count, MAX_LYRIC_LINES);
    EXPECT_EQ(next, 505u);
    EXPECT_EQ(store.lines_dropped, 5);  // counted, so that a save over the file can say so
    EXPECT_EQ(store.text[MAX_LYRIC_LINES], "la");
}

TEST(ReadLyricLines, StopsAfterTheNextSongHeadingWhenAsked) {
    const std::vector<std::string> lines{"one", "two", "x @song: Next", "three"};
    LyricStore store;
    size_t next = 0;
    read_lyric_lines(store, lines, next, true);
    EXPECT_EQ(store.count, 2);
    EXPECT_EQ(next, 3u);
    next = 0;
    read_lyric_lines(store, lines, next, false);
    EXPECT_EQ(store.count, 4);
}

TEST(ReadLyricLines, AWordTimesCommentRightUnderATimedLineGivesItItsWords) {
    const std::vector<std::string> lines = {
        "untimed h",              ";WORDS: 0 4",     // a line without a time has no word times
        timed_line(100, "a b-c"), ";WORDS: 0 10 -",  // "-": sung with the word before
        timed_line(200, "d e"),   ";WORDS: 0 5 9",   // three times for two words: the text was edited
        timed_line(300, "f g"),   "; a comment",     ";WORDS: 0 3",  // not under its line
        timed_line(400, "i j"),   ";WORDS: 0 x",
    };
    LyricStore store;
    size_t next = 0;
    read_lyric_lines(store, lines, next, false);
    ASSERT_EQ(store.count, 5);
    EXPECT_EQ(store.words[2], (std::vector<int32_t>{0, 10, NO_TIME}));
    for (size_t k : {1, 3, 4, 5}) EXPECT_TRUE(store.words[k].empty()) << k;
    EXPECT_EQ(store.text[4], "f g");
    EXPECT_EQ(store.time[5], 400);
}

TEST(SongHeadings, EachPlaceHasItsOwnRule) {
    struct Case {
        std::string line, title;
        bool track, song;
    };
    const Case cases[] = {
        {"@SONG: Lovely Day", "Love", true, true},
        {"@song: lovely day", "LOVELY DAY", true, true},
        {"  @Song:Love", "love", true, true},
        {"Love @SONG:", "Love", false, true},    // the title must stand after position 6
        {"@SONG: Love", "@SONG", false, true},   // a song name may match anywhere
        {"@ALBUM: Love", "Love", false, false},  // not a heading
        {"@SONG: Lovely Day", "", false, true},  // an empty title heads nothing
        {"@SONG: Day", "Lovely Day", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heading_names_track(c.line, c.title), c.track) << c.line << " / " << c.title;
        EXPECT_EQ(heading_names_song(c.line, c.title), c.song) << c.line << " / " << c.title;
    }
}

namespace {
struct LyricLoadTest : ::testing::Test {
    LyricRig r;
    DiscRecord& disc = r.app().disc;
    void SetUp() override {
        ASSERT_EQ(disc.idnum, THREE_TRACK_IDNUM);
        disc.track_titles[1] = "Lovely Day";
        disc.track_titles[2] = "Love";
        disc.track_titles[3] = "Third";
        r.player().current_track = 2;
        r.player().redraw = false;
        r.view.lyric_line = 3;
    }
    void write_album() {
        r.v.rig.write_file(
            "CD027000.ALB",
            lyric_file({"@ALBUM: Disc", "; IDNUM=027000", "@TRACKS:", " 1. 02:00 - Lovely Day", "@ENDTRACKS", "",
                        "@SONG: Lovely Day", "; a comment", "Then I look at you",
                        "     150 And the world's alright with me", "", "@SONG: Love", "Love is all", ""}));
        disc.album = 1;
    }
};
}  // namespace

TEST_F(LyricLoadTest, LoadsTheTracksOwnFileHoweverItIsCased) {
    r.v.rig.write_file("cd027000.t02", lyric_file({"; TITLE: Love", "      75 Love, love", "love is all"}));
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.count, 2);
    EXPECT_EQ(r.store.text[1], "Love, love");
    EXPECT_EQ(r.store.time[2], 75);
    EXPECT_EQ(r.store.lyrics_track, 2);
    EXPECT_EQ(r.view.lyric_line, LYRIC_RESYNC);
    EXPECT_TRUE(r.player().redraw);
}

TEST_F(LyricLoadTest, TextInUtf8StaysAndCodePage437IsReadAsItsGlyphs) {
    const std::pair<std::string, std::string> cases[] = {
        {"Caf\xC3\xA9 \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\n", "Caf\u00E9 \u0401\u043B\u043A\u0430"},
        {"Caf\x82\r\n", "Caf\u00E9"},  // an old file
    };
    for (const auto& [bytes, want] : cases) {
        r.write_lyrics(2, bytes);
        r.store.lyrics_track = LYRICS_RELOAD;
        load_track_lyrics(r.app(), r.store, r.view);
        EXPECT_EQ(r.store.text[1], want);
    }
}

TEST_F(LyricLoadTest, WithoutLyricsTheStoreSaysWhichFileIsMissing) {
    r.store.text[2] = "stale";
    r.store.count = 2;
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.count, 1);
    EXPECT_EQ(r.store.text[1], "Lyrics not available (CD027000.T02)");
    EXPECT_EQ(r.store.text[2], "");
    EXPECT_EQ(r.store.time[1], NO_TIME);
}

TEST_F(LyricLoadTest, AnEmptyFileGivesNoLines) {
    r.write_lyrics(2, "; nothing yet\r\n");
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.count, 0);
    EXPECT_EQ(r.store.text[1], "");
}

TEST_F(LyricLoadTest, TheAlbumGivesATrackTheFirstSongWhoseHeadingHoldsItsTitle) {
    write_album();
    const double before = r.clock().seconds;
    load_track_lyrics(r.app(), r.store, r.view);
    // "Love" is part of "Lovely Day", the first heading.
    EXPECT_EQ(r.store.count, 3);
    EXPECT_EQ(r.store.text[1], "Then I look at you");
    EXPECT_EQ(r.store.time[1], NO_TIME);
    EXPECT_EQ(r.store.text[2], "And the world's alright with me");
    EXPECT_EQ(r.store.time[3], 150);
    EXPECT_EQ(r.store.text[4], "");
    EXPECT_EQ(disc.has_lyrics[2], 1);
    EXPECT_DOUBLE_EQ(r.clock().seconds - before, 1.0);
    EXPECT_EQ(r.app().views.first_line, 1);
    // The disc scan, by exact titles, gives that heading to track 1 and the other to track 2 alone.
    DiscRecord scanned = disc;
    scanned.has_lyrics.fill(0);
    scan_album_songs(scanned, 3, r.player().data_path);
    EXPECT_EQ(scanned.has_lyrics[1], 1);
    EXPECT_EQ(scanned.has_lyrics[2], 1);
    EXPECT_EQ(scanned.has_lyrics[3], 0);
}

TEST_F(LyricLoadTest, TheTracksOwnFileComesBeforeTheAlbum) {
    write_album();
    r.write_lyrics(2, "own words\r\n");
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.text[1], "own words");
}

TEST_F(LyricLoadTest, AnAlbumWithoutTheSongKeepsTheMissingLine) {
    write_album();
    r.player().current_track = 3;
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.count, 1);
    EXPECT_EQ(r.store.text[1], "Lyrics not available (CD027000.T03)");
    EXPECT_EQ(disc.has_lyrics[3], 0);
}

TEST_F(LyricLoadTest, TheAlbumIsReadOnlyWhenTheDiscHasOne) {
    write_album();
    disc.album = 0;
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.text[1], "Lyrics not available (CD027000.T02)");
}

TEST_F(LyricLoadTest, TheAlbumFileGathersTheLyricsFilesAfterTheTrackTable) {
    disc.disc_title = "Disc";
    r.write_lyrics(0, "hidden\r\n");
    r.write_lyrics(1, lyric_file({"; TITLE: Lovely Day", "     150 Then I look at you", ""}));
    r.write_lyrics(3, "third words\r\n");
    write_album_file(r.app(), "for the car");
    EXPECT_EQ(file_bytes(r.v.rig.dir / "CD027000.ALB"), lyric_file({"@ALBUM: Disc",
                                                                    "; IDNUM=027000",
                                                                    ";",
                                                                    "; for the car",
                                                                    ";",
                                                                    "@TRACKS:",
                                                                    " 1. 02:00 - Lovely Day",
                                                                    " 2. 02:00 - Love",
                                                                    " 3. 02:00 - Third",
                                                                    "@ENDTRACKS",
                                                                    "",
                                                                    "hidden",
                                                                    "",
                                                                    "@SONG: Lovely Day",
                                                                    "     150 Then I look at you",
                                                                    "",
                                                                    "",
                                                                    "@SONG: Third",
                                                                    "third words",
                                                                    ""}));
    EXPECT_EQ(disc.album, 1);
    // Without a comment there are no comment lines; the album reads back through its headings.
    write_album_file(r.app(), "");
    const std::string album = file_bytes(r.v.rig.dir / "CD027000.ALB");
    const std::string head = lyric_file({"@ALBUM: Disc", "; IDNUM=027000", "@TRACKS:"});
    EXPECT_EQ(album.substr(0, head.size()), head);
    std::filesystem::remove(r.v.rig.dir / "CD027000.T01");
    r.player().current_track = 1;
    load_track_lyrics(r.app(), r.store, r.view);
    EXPECT_EQ(r.store.count, 3);
    EXPECT_EQ(r.store.text[1], "Then I look at you");
    EXPECT_EQ(r.store.time[1], 150);
}

namespace {
// A rip of one ten-second FLAC track.
struct OneTrackRip {
    TestRig rig{"{dir}/rip/"};
    OneTrackRip() {
        std::filesystem::create_directories(rig.dir / "rip");
        write_ramp((rig.dir / "rip/01.flac").string(), 0, 750, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    }
};
}  // namespace

TEST(SourceLyrics, TheLibrarysFileComesFirstAndASaveOfTheRipsLyricsMakesOne) {
    OneTrackRip r;
    TestRig& rig = r.rig;
    rig.write_file("rip/01.lrc", "[00:01.00]From the rip\n[00:02.00]Two\n");
    rig.start();
    App& app = *rig.app;
    app.player.current_track = 1;
    LyricStore store;
    LyricView view;
    load_track_lyrics(app, store, view);
    EXPECT_EQ(store.text[1], "From the rip");
    const std::filesystem::path library = rig.dir / ("CD" + app.disc.idnum + ".T01");
    EXPECT_FALSE(std::filesystem::exists(library));
    save_lyrics(app, store, "");
    EXPECT_NE(file_bytes(library).find("      75 From the rip\r\n"), std::string::npos) << file_bytes(library);
    EXPECT_EQ(file_bytes(rig.dir / "rip/01.lrc"), "[00:01.00]From the rip\n[00:02.00]Two\n");
    rig.write_file(library.filename().string(), "      75 From the library\r\n");
    load_track_lyrics(app, store, view);
    EXPECT_EQ(store.text[1], "From the library");
}

TEST(SourceLyricsNote, SaysWhatARipsLrcHeldThatCouldNotBeTakenOnRowOneAKindAtATime) {
    OneTrackRip r;
    TestRig& rig = r.rig;
    rig.write_file("rip/01.lrc", "[00:01.00]One\n[100:00.00]Never\n00:03.00]Bracket\n");
    rig.start();
    LyricStore store;
    LyricView view;
    rig.app->player.current_track = 1;
    load_track_lyrics(*rig.app, store, view);
    EXPECT_EQ(store.count, 2);
    const std::string title = rig.app->disc.disc_title;
    rig.pass();
    EXPECT_EQ(rig.cells(1, 8, 48), "01.lrc: 1 time past 99 minutes left out (line 2)");
    // A note of something else comes before the rest.
    set_row_note(rig.app->lookup, "LRCLIB: no answer within 5 s", rig.clock.now(), 5);
    const std::string notes[] = {"LRCLIB: no answer within 5 s",
                                 "01.lrc: 1 time with a bracket missing read all the same (line 3)", title};
    for (const std::string& want : notes) {
        rig.pass();
        EXPECT_EQ(rig.cells(1, 8, static_cast<int>(want.size())), want);
        rig.clock.advance(5);
    }
    // Another track's lyrics bring their own notes, or none: the first track's stop.
    load_track_lyrics(*rig.app, store, view);
    rig.app->player.current_track = 2;
    load_track_lyrics(*rig.app, store, view);
    rig.clock.advance(5);
    rig.pass();
    EXPECT_EQ(rig.cells(1, 8, static_cast<int>(title.size())), title);
}
