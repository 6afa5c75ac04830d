#include "library/maintenance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/app.hpp"
#include "library/catalog.hpp"
#include "library/lyrics_file.hpp"
#include "library/samples_archive.hpp"
#include "core/track_bounds.hpp"
#include "lyrics/lrc.hpp"
#include "support/clocked_input.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"

namespace {
const std::string ENTER = "\r", ESC = "\x1b";

struct MaintenanceTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    std::filesystem::path here;
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        here = std::filesystem::current_path();
        std::filesystem::current_path(d.rig.dir);  // names typed are relative to it
    }
    void TearDown() override { std::filesystem::current_path(here); }
    App& app() { return *d.app; }
    void write(const std::string& name, const std::string& content) { d.rig.write_file(name, content); }
    std::string read(const std::string& name) {
        std::ifstream in(d.rig.dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    bool exists(const std::string& name) { return std::filesystem::exists(d.rig.dir / name); }
    // The library's files, sorted.
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(d.rig.dir)) {
            const std::string name = entry.path().filename();
            if (name.rfind("CD", 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Keys of a typed answer: each character, then `end`.
    void type(const std::string& text, const std::string& end = ENTER) {
        for (char c : text) d.input.keys.push_back(std::string(1, c));
        d.input.keys.push_back(end);
    }
    // The field's default emptied first (Ctrl-End), then `text` typed.
    void replace(const std::string& text) {
        d.input.keys.push_back(extended_key(SCAN_CTRL_END));
        type(text);
    }
    void keys(std::initializer_list<std::string> more) { d.input.keys.insert(d.input.keys.end(), more); }
    int row_holding(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (d.row(row).find(text) != std::string::npos) return row;
        return 0;
    }
};
}  // namespace

TEST_F(MaintenanceTest, NameRenamesTheTypedFilesToTheDiscsNamesAndReadsThemAtOnce) {
    write("SONGS.CD", "Evening Songs\r\nDusk\r\n");
    write("SONGS.T02", "; TITLE: Dusk\r\nla\r\n");
    type("SONGS");
    rename_named_files(app());
    EXPECT_EQ(files(), (std::vector<std::string>{"CD218267.CD", "CD218267.T02"}));
    EXPECT_EQ(app().disc.disc_title, "Evening Songs");
    EXPECT_EQ(app().disc.track_titles[1], "Dusk");
}

TEST_F(MaintenanceTest, NameLeftWithEscOrPointingElsewhereRenamesNothing) {
    write("SONGS.CD", "Evening Songs\r\n");
    type("SONGS", ESC);
    rename_named_files(app());
    EXPECT_EQ(files(), std::vector<std::string>{});
    // A name with a folder in it is refused with the trap's message.
    type("../SONGS");
    keys({"", "k"});
    EXPECT_THROW(rename_named_files(app()), TrapAbandoned);
    EXPECT_TRUE(exists("SONGS.CD"));
}

TEST_F(MaintenanceTest, PlaceholderFilesTakeTheDiscsNumberAndAClashIsShown) {
    write("CD000000.CD", "Typed before the disc was known\r\n");
    write("CD000000.T01", "words\r\n");
    write("CD218267.T01", "older words\r\n");
    bool shown = false;
    d.input.on_wait = [&] { shown = shown || row_holding("CD218267.T01 is there already") > 0; };
    keys({"", "k"});
    rename_placeholder_files(app());
    EXPECT_TRUE(shown);
    EXPECT_EQ(files(), (std::vector<std::string>{"CD000000.T01", "CD218267.CD", "CD218267.T01"}));
    EXPECT_EQ(read("CD218267.T01"), "older words\r\n");
}

TEST_F(MaintenanceTest, MakeAlbumWritesTheAlbumThenErasesEveryLyricsFileOfTheDisc) {
    write("CD218267.T00", "before the first track\r\n");
    write("CD218267.T01", "; TITLE: Track 1\r\nfirst song\r\n");
    write("CD218267.T03", "third song\r\n");
    write("CD100000.T01", "another disc\r\n");
    type("for the car");
    keys({"Y"});
    make_album(app());
    const std::string album = read("CD218267.ALB");
    EXPECT_EQ(album.substr(0, 47), "@ALBUM: CD218267.CD\r\n; IDNUM=218267\r\n;\r\n; for t");
    EXPECT_NE(album.find("@ENDTRACKS\r\n\r\nbefore the first track\r\n\r\n@SONG: Track 1\r\nfirst song\r\n"),
              std::string::npos);
    EXPECT_NE(album.find("@SONG: Track 3\r\nthird song\r\n"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"CD100000.T01", "CD218267.ALB"}));
    EXPECT_EQ(app().disc.album, 1);
    // A second album asks first: No keeps the first one.
    keys({"N"});
    make_album(app());
    EXPECT_EQ(read("CD218267.ALB"), album);
}

TEST_F(MaintenanceTest, ExtractTakesTheFirstHeadingThatHoldsTheSongName) {
    write("songs.alb",
          "@ALBUM: Mixed\r\n@SONG: Lovely Day\r\n     100 lovely\r\n     200 day\r\n@SONG: Love\r\nlove\r\nitself\r\n");
    app().player.current_track = 2;
    type("songs.alb");
    replace("LOVE");
    extract_album_lyrics(app());
    EXPECT_EQ(read("CD218267.T02"),
              "; TITLE: Track 2\r\n; CD   : CD218267.CD\r\n; ------\r\n     100 lovely\r\n     200 day\r\n");
    EXPECT_EQ(app().disc.has_lyrics[2], 1);
    EXPECT_EQ(app().lyrics.lyrics_track, LYRICS_RELOAD);
}

TEST_F(MaintenanceTest, ExtractOfASongNotThereListsTheHeadingsOnOffer) {
    write("songs.alb", "@SONG: Lovely Day\r\nx\r\n@song: Other\r\ny\r\n");
    type("songs.alb");
    replace("Nothing like it");
    extract_album_lyrics(app());
    EXPECT_EQ(app().lyrics.count, 3);
    EXPECT_EQ(app().lyrics.text[1], "Not found! Lyrics Available for extraction:");
    EXPECT_EQ(app().lyrics.text[2], "@SONG: Lovely Day");
    EXPECT_EQ(app().lyrics.text[3], "@song: Other");
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(MaintenanceTest, ImportCopiesTheFileAndAMissingOneIsFileNotFound) {
    write("typed.txt", "la la la\r\n");
    app().player.current_track = 4;
    type("typed.txt");
    import_lyrics(app());
    const std::string name = "CD218267.T04";
    EXPECT_EQ(read(name), "la la la\r\n");
    type("missing.txt");
    bool reported = false;
    d.input.on_wait = [&] { reported = reported || row_holding("File not found. Try re-typing the name.") > 0; };
    keys({"", "k"});
    EXPECT_THROW(import_lyrics(app()), TrapAbandoned);
    EXPECT_TRUE(reported);
    EXPECT_EQ(read(name), "la la la\r\n");
}

TEST_F(MaintenanceTest, CommandsThatNeedADiscRefuseWithoutOne) {
    app().disc.idnum.clear();
    bool told = false;
    d.input.on_wait = [&] { told = told || row_holding("No CD inserted.") > 0; };
    keys({"", "k"});
    make_album(app());
    EXPECT_TRUE(told);
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(MaintenanceTest, DeleteInTheTrackTitleViewRemovesEveryFileOfTheDisc) {
    for (const char* name : {"CD218267.CD", "CD218267.T01", "CD218267.T00", "CD218267.ALB", "CD100000.CD"})
        write(name, "x\r\n");
    keys({"N"});
    delete_disc_files(app());
    EXPECT_EQ(files().size(), 5u);
    keys({"Y"});
    delete_disc_files(app());
    EXPECT_EQ(files(), std::vector<std::string>{"CD100000.CD"});
}

TEST_F(MaintenanceTest, DeleteFromTheCatalogRemovesEveryFileOfThatDiscForDiscsAlbumsAndAll) {
    for (int16_t type : {0, 2, 3}) {
        for (const char* name : {"CD300000.CD", "CD300000.T01", "CD300000.ALB", "CD100000.CD"}) write(name, "x\r\n");
        app().catalog.catalog_type = type;
        app().player.display_mode = MODE_CATALOG;
        scan_catalog(app());
        while (catalog_top_file(app()).rfind("CD300000", 0) != 0) ++app().catalog.first_line;
        keys({"Y"});
        delete_catalog_entry(app());
        EXPECT_EQ(files(), std::vector<std::string>{"CD100000.CD"}) << type;
    }
}

TEST_F(MaintenanceTest, DeleteFromTheLyricsCatalogRemovesThatFileOnly) {
    write("CD218267.T01", "; TITLE: First\r\n");
    write("CD218267.T02", "; TITLE: Second\r\n");
    app().player.current_track = 2;
    app().disc.has_lyrics[1] = app().disc.has_lyrics[2] = 1;
    app().catalog.catalog_type = 1;
    app().player.display_mode = MODE_CATALOG;
    scan_catalog(app());
    while (catalog_top_file(app()) != "CD218267.T01") ++app().catalog.first_line;
    bool titled = false;
    d.input.on_wait = [&] { titled = titled || row_holding("TRACK: First") > 0; };
    keys({"", "Y"});
    delete_catalog_entry(app());
    EXPECT_TRUE(titled);
    EXPECT_EQ(files(), std::vector<std::string>{"CD218267.T02"});
    EXPECT_EQ(app().disc.has_lyrics[2], 1);  // not the current track's file
}

TEST_F(MaintenanceTest, ExportSavesTheLyricsWithTheirHeaderUnderTheTypedName) {
    app().lyrics.text[1] = "one";
    app().lyrics.text[2] = "two";
    app().lyrics.count = 2;
    type("out.txt");
    export_lyrics(app());
    EXPECT_EQ(read("out.txt").substr(0, 9), "; TITLE: ");
    EXPECT_NE(read("out.txt").find("; ------\r\none\r\ntwo\r\n"), std::string::npos);
}

TEST_F(MaintenanceTest, ImportTakesAnLrcFileAsTheTracksLyricsAndSaysWhatItLeftOut) {
    write("song.lrc", "[ti:Elsewhere]\n[00:02.00]<00:02.00>Hel<00:02.40>lo\n[100:00.00]Never\n[00:04.00]Two\n");
    app().player.current_track = 4;
    bool told = false;
    d.input.on_wait = [&] { told = told || row_holding("1 time past 99 minutes left out (line 3)") > 0; };
    type("song.lrc");
    keys({"", "k"});
    import_lyrics(app());
    EXPECT_TRUE(told);
    EXPECT_EQ(read("CD218267.T04"), "; TITLE: " + app().disc.track_titles[4] + "\r\n; CD   : " + app().disc.disc_title +
                                        "\r\n; ------\r\n     150 Hel-lo\r\n;WORDS: 0 30\r\n     300 Two\r\n");
    EXPECT_EQ(app().disc.has_lyrics[4], 1);
    EXPECT_EQ(app().lyrics.lyrics_track, LYRICS_RELOAD);

    // A file without a lyric line writes nothing and says so.
    write("empty.lrc", "[ar:Nobody]\n");
    told = false;
    d.input.on_wait = [&] { told = told || row_holding("empty.lrc holds no lyrics.") > 0; };
    app().player.current_track = 5;
    type("empty.lrc");
    keys({"", "k"});
    import_lyrics(app());
    EXPECT_TRUE(told);
    EXPECT_FALSE(exists("CD218267.T05"));
}

TEST_F(MaintenanceTest, AnLrcWithAHeadingBeforeItsFirstTimeKeepsItsTimesInTheLyricsFile) {
    // A lyrics file is timed only when its first line is: the heading must not untime the rest.
    write("song.lrc", "Song of the Road\n[00:02.00]One\n[00:04.00]Two\n");
    app().player.current_track = 4;
    type("song.lrc");
    import_lyrics(app());
    LyricStore back;
    read_track_lyrics(app(), back, 4);
    ASSERT_EQ(back.count, 3);
    EXPECT_EQ(back.time[1], 1);
    EXPECT_EQ(back.time[2], 150);
    EXPECT_EQ(back.time[3], 300);
}

TEST_F(MaintenanceTest, AnLrcImportedAndExportedUneditedComesBackAsItWas) {
    // Through the track's lyrics file, which keeps in frames what the LRC gave in milliseconds.
    const std::string lrc = "[ti:Third]\r\n[al:Twelve Songs]\r\n[length:03:44]\r\n[00:17.300]<00:17.300>Hel<00:17.650>lo\r\n"
                            "[00:18.30]Two\r\n[00:20.00]<00:20.00>Three <00:21.00>four\r\n";
    app().disc.disc_title = "Twelve Songs";
    app().disc.track_titles[3] = "Third";
    write("song.lrc", lrc);
    app().player.current_track = 3;
    type("song.lrc");
    import_lyrics(app());
    EXPECT_NE(read("CD218267.T03").find(";LRC: 00:17.300 00:17.300 00:17.650\r\n"), std::string::npos);
    EXPECT_NE(read("CD218267.T03").find(";LRC: 00:18.30\r\n"), std::string::npos);  // frame 1373 is nearer 18.31
    EXPECT_EQ(read("CD218267.T03").find(";LRC: 00:20.00"), std::string::npos);    // its frames say as much
    read_track_lyrics(app(), app().lyrics, 3);
    type("out.lrc");
    export_lyrics(app());
    EXPECT_EQ(read("out.lrc").substr(read("out.lrc").find("[00:17")), lrc.substr(lrc.find("[00:17")));
}

TEST_F(MaintenanceTest, ExportToAnLrcNameWritesEnhancedLrcThatImportsAsTheSameLyrics) {
    app().disc.disc_title = "Twelve Songs";
    app().disc.track_titles[3] = "Third";
    LyricStore& store = app().lyrics;
    store.text[1] = "Intro";
    store.text[2] = "Hel-lo world";
    store.time[2] = 150;
    store.words[2] = {0, 30, 45};
    store.text[3] = "Plain";
    store.time[3] = 300;
    store.count = 3;
    store.lyrics_track = 3;
    type("out.lrc");
    export_lyrics(app());
    const std::string want = "[ti:Third]\r\n[al:Twelve Songs]\r\n[length:" + lrc_time_text(track_end_frame(app(), 3) -
                             app().player.toc.entries[3].start).substr(0, 5) +
                             "]\r\nIntro\r\n[00:02.00]<00:02.00>Hel<00:02.40>lo <00:02.60>world\r\n[00:04.00]Plain\r\n";
    EXPECT_EQ(read("out.lrc"), want);

    const LyricStore exported = store;
    app().player.current_track = 3;
    type("out.lrc");
    import_lyrics(app());
    LyricStore back;
    read_track_lyrics(app(), back, 3);
    ASSERT_EQ(back.count, 3);
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(back.text[k], exported.text[k]) << k;
        // The heading before the first time comes back at the track's start: a lyrics file whose
        // first line is untimed would keep no times at all.
        EXPECT_EQ(back.time[k], k == 1 ? 1 : exported.time[k]) << k;
        EXPECT_EQ(back.words[k], exported.words[k]) << k;
    }
}
TEST_F(MaintenanceTest, TheSamplesArchiveIsKeptInTheLibraryWhereverThePlayerWasStarted) {
    std::filesystem::create_directories(d.rig.dir / "elsewhere");
    std::filesystem::current_path(d.rig.dir / "elsewhere");
    const std::string stem = "CD" + app().disc.idnum;
    write(stem + ".T01", "; TITLE: One\r\nwords\r\n");
    keys({"Y"});
    samples_archive(app(), true);
    EXPECT_TRUE(exists("samples.zip"));
    EXPECT_FALSE(std::filesystem::exists(d.rig.dir / "elsewhere" / "samples.zip"));
    std::filesystem::remove(d.rig.dir / (stem + ".T01"));
    keys({"Y"});
    samples_archive(app(), false);
    EXPECT_EQ(read(stem + ".T01"), "; TITLE: One\r\nwords\r\n");
}
