#include "player/lyrics_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app.hpp"
#include "library/disc_info.hpp"
#include "player/main_loop.hpp"
#include "support/fake_net.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
// Three tracks of 3:20, IDNUM 045000.
constexpr const char* THREE_TRACKS = "00:02:00\n03:22:00\n06:42:00\nleadout 10:02:00\n";
constexpr const char* INFO_FILE = "CD045000.CD";
constexpr const char* TITLES = "The Band / An Album\r\nFirst Song\r\nGuest / Second\r\nThird\r\n  1  2  3\r\n";
constexpr const char* SYNCED =
    "{\"duration\":200,\"syncedLyrics\":\"[00:01.00] First line\\n[00:02.50] <00:02.50>Second <00:03.00>line\","
    "\"plainLyrics\":\"First line\\nSecond line\"}";

struct LyricsLookupTest : ::testing::Test {
    FakeNet net;
    TestRig rig{"{dir}/three.disc"};
    void start(const std::string& lookup = "on", const std::string& titles = TITLES) {
        rig.write_file("three.disc", THREE_TRACKS);
        if (!titles.empty()) rig.write_file(INFO_FILE, titles);
        rig.lookup = lookup;
        rig.net = &net;
        rig.start();
    }
    App& app() { return *rig.app; }
    std::filesystem::path lyrics_file(int track) { return rig.dir / ("CD045000.T0" + std::to_string(track)); }
    std::string note_row() { return rig.cells(1, 8, 64); }
};
}  // namespace

TEST(LrclibQuery, IsTheArtistTitleAlbumAndLengthTheTitlesName) {
    TestRig rig{"{dir}/three.disc"};
    rig.write_file("three.disc", THREE_TRACKS);
    rig.start();
    App& app = *rig.app;
    struct Case {
        std::string disc, track;
        LrclibQuery want;
    };
    const Case cases[] = {
        {"The Band / An Album", "First Song", {"The Band", "First Song", "An Album", 200}},
        {"The Band / An Album", "Guest / Second", {"Guest", "Second", "An Album", 200}},
        {"Caf\u00E9 / Cr\u00E9me", "Ni\u00F1o", {"Caf\xC3\xA9", "Ni\xC3\xB1o", "Cr\xC3\xA9me", 200}},
        {"An Album", "First Song", {}},        // no artist anywhere
        {"The Band / An Album", "", {}},       // no title
        {default_disc_title(app.disc), "First Song", {}},
        {"The Band / An Album", default_track_title(1), {}},
    };
    for (const Case& c : cases) {
        app.disc.disc_title = c.disc;
        app.disc.track_titles[1] = c.track;
        const LrclibQuery got = lrclib_query_of(app, 1);
        EXPECT_EQ(got.artist, c.want.artist) << c.disc << " | " << c.track;
        EXPECT_EQ(got.title, c.want.title) << c.disc << " | " << c.track;
        EXPECT_EQ(got.album, c.want.album) << c.disc << " | " << c.track;
        EXPECT_EQ(got.duration, c.want.duration) << c.disc << " | " << c.track;
    }
}

TEST_F(LyricsLookupTest, AsksForATrackWithoutLyricsAndWritesTheAnswerToTheLibrary) {
    start();
    net.hold = true;
    net.answer("/api/get?", 200, SYNCED);
    rig.pass(2);
    ASSERT_EQ(net.urls.size(), 1u);
    EXPECT_EQ(net.urls[0], "https://lrclib.net/api/get?artist_name=The%20Band&track_name=First%20Song"
                           "&album_name=An%20Album&duration=200");
    rig.pass(3);  // the player goes on while it waits
    EXPECT_TRUE(app().lyrics.placeholder);
    net.hold = false;
    rig.pass(2);
    EXPECT_EQ(file_bytes(lyrics_file(1)), "; TITLE: First Song\r\n; CD   : The Band / An Album\r\n; ------\r\n"
                                          "      75 First line\r\n     188 Second line\r\n;WORDS: 0 37\r\n;LRC: 00:02.50 00:02.50 00:03.00\r\n");
    EXPECT_EQ(app().lyrics.text[2], "Second line");
    EXPECT_EQ(app().lyrics.words[2], (std::vector<int32_t>{0, 37}));
    EXPECT_EQ(app().disc.has_lyrics[1], 1);
    EXPECT_EQ(note_row().substr(0, 18), "Lyrics from LRCLIB");
    // The next start finds the file and asks nobody.
    identify_disc(app());
    rig.pass(3);
    EXPECT_EQ(net.urls.size(), 1u);
}

TEST_F(LyricsLookupTest, SearchesWhenNothingMatchesExactlyAndSaysWhenNothingIsFound) {
    start();
    set_display_mode(app(), MODE_LYRICS);
    // 404 to /api/get, then a search that finds no track of this length.
    net.answer("/api/search?", 200, "[{\"duration\":90,\"plainLyrics\":\"Too short\"}]");
    rig.pass(4);
    ASSERT_EQ(net.urls.size(), 2u);
    EXPECT_NE(net.urls[1].find("/api/search?artist_name=The%20Band&track_name=First%20Song"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(lyrics_file(1)));
    EXPECT_EQ(note_row().substr(0, 34), "No lyrics at LRCLIB for this track");
    // Each track is asked for once a run.
    rig.pass(3);
    EXPECT_EQ(net.urls.size(), 2u);
}

TEST_F(LyricsLookupTest, NothingFoundLeavesTheDiscTitleOutsideTheLyricsViews) {
    start();
    rig.pass(4);
    ASSERT_EQ(net.urls.size(), 2u);
    EXPECT_EQ(note_row().substr(0, 19), "The Band / An Album");
}

TEST_F(LyricsLookupTest, AnOfflineMachineLeavesTheDiscTitleOutsideTheLyricsViews) {
    start();
    net.answer("/api/get?", 0, "", "the server's name is not known");
    rig.pass(3);
    ASSERT_EQ(net.urls.size(), 1u);
    EXPECT_EQ(note_row().substr(0, 19), "The Band / An Album");
}

TEST_F(LyricsLookupTest, AFailureIsSaidInTheLyricsViewsAndNothingIsWritten) {
    start();
    set_display_mode(app(), MODE_LYRICS);
    net.answer("/api/get?", 0, "", "no answer within 5 s");
    rig.pass(3);
    EXPECT_EQ(note_row().substr(0, 28), "LRCLIB: no answer within 5 s");
    EXPECT_FALSE(std::filesystem::exists(lyrics_file(1)));
    // A service that does not answer is asked no more this run, on any track.
    app().player.current_track = 2;
    rig.pass(3);
    EXPECT_EQ(net.urls.size(), 1u);
}

TEST_F(LyricsLookupTest, AsksNothingWithLookupsOffForATrackWithLyricsOrForAnUntitledDisc) {
    start("off");
    rig.pass(3);
    EXPECT_TRUE(net.urls.empty());

    TestRig with_lyrics{"{dir}/three.disc"};
    with_lyrics.write_file("three.disc", THREE_TRACKS);
    with_lyrics.write_file(INFO_FILE, TITLES);
    with_lyrics.write_file("CD045000.T01", "Typed words\r\nmore\r\n");
    with_lyrics.net = &net;
    with_lyrics.start();
    with_lyrics.pass(3);
    EXPECT_TRUE(net.urls.empty());
}
