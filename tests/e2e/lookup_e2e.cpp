// Disc titles without typing, in a real terminal: a rip's own titles, and an unknown rip looked
// up at local stand-ins for MusicBrainz and gnudb while the player goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/version.hpp"
#include "e2e/tmux_harness.hpp"
#include "support/http_server.hpp"
#include "support/lookup_fixtures.hpp"

namespace {
// Three tracks of 10 s in one raw image: Red Book starts 150, 900, 1650, lead-out 2400.
// freedb: seconds 2, 12, 22 give 2 + 3 + 4 = 9; 32 - 2 = 30 s; so 09001e03.
constexpr const char* FREEDB_ID = "09001e03";
constexpr const char* MUSICBRAINZ_ID = "_ZGQz4Flf5nDo9aY3l30TMJ7Jwg-";
constexpr const char* IDNUM = "002250";

std::string rip(TmuxHarness& t, const std::string& titles = "") {
    t.write_file("rip/disc.bin", std::string(size_t{2250} * 2352, '\0'));
    return t.write_file("rip/disc.cue", "REM DISCID " + std::string(FREEDB_ID) + "\r\n" + titles +
                                            "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:10:00\r\n"
                                            "  TRACK 03 AUDIO\r\n    INDEX 01 00:20:00\r\n");
}

const FixtureRelease ALBUM = {"Looked Up", "Some Band", "1998-01-01", "GB", "CD", {"Alpha", "Beta", "Gamma"}};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void serve_lookups(TmuxHarness& t, LocalHttpServer& musicbrainz, LocalHttpServer& gnudb) {
    t.env["TUNEDEK_LOOKUP"] = "on";
    t.env["TUNEDEK_MUSICBRAINZ_URL"] = musicbrainz.url();
    t.env["TUNEDEK_GNUDB_URL"] = gnudb.url();
    gnudb.answer("/~cddb/cddb.cgi?cmd=cddb+query", {200, "202 No match for disc ID.\r\n", "text/plain"});
    // The titles found bring a question for the lyrics, to an LRCLIB that knows none.
    static LocalHttpServer lrclib;
    lrclib.answer("/api/search", {200, "[]"});
    t.env["TUNEDEK_LRCLIB_URL"] = lrclib.url();
}

double seconds_since(double start) { return steady_seconds() - start; }
}  // namespace

TEST(LookupE2E, ARipShowsTheTitlesItsSheetCarriesWithoutAnyLookup) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = rip(t, "PERFORMER \"Sheet Band\"\r\nTITLE \"Sheet Album\"\r\n");
    t.start();
    ASSERT_TRUE(t.wait_row(1, "Sheet Band / Sheet Album")) << t.capture();
    t.send_keys("F12");
    ASSERT_TRUE(t.wait_for("FREEDB ID= 09001e03")) << t.capture();
    EXPECT_EQ(t.cells(8, 50, 28), MUSICBRAINZ_ID);
    std::string out;
    std::map<std::string, std::string> env = t.env;
    EXPECT_EQ(run_plain(env, {"DSID"}, out), 0);
    EXPECT_EQ(out, "freedb ID: 09001e03\nMusicBrainz ID: " + std::string(MUSICBRAINZ_ID) + "\n");
}

TEST(LookupE2E, AnUnknownRipIsLookedUpAndItsFileWritten) {
    TmuxHarness t;
    LocalHttpServer musicbrainz, gnudb;
    serve_lookups(t, musicbrainz, gnudb);
    musicbrainz.answer("/ws/2/discid/", {200, musicbrainz_answer(MUSICBRAINZ_ID, {ALBUM})});
    // Slow enough that the wait shows: the clock runs on and keys work meanwhile.
    musicbrainz.set_delay(2.5);
    t.env["TUNEDEK_CDROM"] = rip(t);
    t.start();
    ASSERT_TRUE(t.wait_row(1, "Looking up...")) << t.capture();
    const std::string clock = t.cells(1, 73, 8);
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_row(25, "CD Info")) << t.capture();
    EXPECT_TRUE(t.wait_cells_change(1, 73, 8, clock, 5)) << t.capture();
    ASSERT_EQ(musicbrainz.requests().size(), 1u);
    const SeenRequest asked = musicbrainz.requests()[0];
    EXPECT_EQ(asked.target, "/ws/2/discid/" + std::string(MUSICBRAINZ_ID) +
                                "?inc=recordings+artist-credits&cdstubs=no&fmt=json");
    EXPECT_EQ(asked.user_agent, "Tunedek/" TUNEDEK_VERSION " ( " TUNEDEK_HOMEPAGE " )");
    ASSERT_TRUE(t.wait_row(1, "Some Band / Looked Up", 20)) << t.capture();
    // Shown within a second of the answer (sent 2.5 s after the request came).
    EXPECT_LT(seconds_since(asked.at + 2.5), 1.0);
    EXPECT_TRUE(t.wait_for("Beta")) << t.capture();
    EXPECT_EQ(file_text(t.env["TUNEDEK"] + "/CD" + IDNUM + ".CD"),
              "Some Band / Looked Up\r\nAlpha\r\nBeta\r\nGamma\r\n  1  2  3\r\n");
    EXPECT_TRUE(gnudb.requests().empty());
}

TEST(LookupE2E, AServiceThatDoesNotAnswerIsGivenUpAfterFiveSeconds) {
    TmuxHarness t;
    LocalHttpServer musicbrainz, gnudb;
    serve_lookups(t, musicbrainz, gnudb);
    musicbrainz.set_delay(60);
    t.env["TUNEDEK_CDROM"] = rip(t);
    t.start();
    ASSERT_TRUE(t.wait_row(1, "Looking up...")) << t.capture();
    const double began = steady_seconds();
    const std::string clock = t.cells(1, 73, 8);
    EXPECT_TRUE(t.wait_cells_change(1, 73, 8, clock, 5)) << t.capture();
    t.send_keys("p", true);
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
    ASSERT_TRUE(t.wait_row(1, "Lookup failed: MusicBrainz: no answer within 5 s", 20)) << t.capture();
    EXPECT_GT(seconds_since(began), 3.5);
    ASSERT_EQ(gnudb.requests().size(), 1u);  // gnudb is asked too, and knows nothing
    // Said once: then the disc is unknown again, and nobody is asked again.
    ASSERT_TRUE(t.wait_row(1, "CD" + std::string(IDNUM) + ".CD", 15)) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(musicbrainz.requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(t.env["TUNEDEK"] + "/CD" + IDNUM + ".CD"));
}

TEST(LookupE2E, SeveralReleasesWaitForKAndTheOneChosenIsTaken) {
    TmuxHarness t;
    LocalHttpServer musicbrainz, gnudb;
    serve_lookups(t, musicbrainz, gnudb);
    FixtureRelease japan = ALBUM, reissue = ALBUM;
    japan.country = "JP";
    japan.tracks[0] = "Alpha (Japan)";
    reissue.date = "2012";
    musicbrainz.answer("/ws/2/discid/", {200, musicbrainz_answer(MUSICBRAINZ_ID, {ALBUM, japan, reissue})});
    t.env["TUNEDEK_CDROM"] = rip(t);
    t.start();
    // Nothing opens by itself: row 1 says what waits, and K opens it.
    ASSERT_TRUE(t.wait_row(1, "3 releases match this disc: K to choose", 20)) << t.capture();
    EXPECT_EQ(t.capture().find("Several releases"), std::string::npos) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    t.send_keys("k", true);
    ASSERT_TRUE(t.wait_for("Several releases match this disc.")) << t.capture();
    EXPECT_NE(t.row(7).find("JP"), std::string::npos) << t.capture();
    // The clock and the play go on while the list stands.
    const std::string clock = t.cells(1, 73, 8);
    EXPECT_TRUE(t.wait_cells_change(1, 73, 8, clock, 5)) << t.capture();
    EXPECT_NE(t.row(8).find("2012"), std::string::npos) << t.capture();
    t.send_keys("Down");
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "Some Band / Looked Up")) << t.capture();
    EXPECT_TRUE(t.wait_gone("Several releases")) << t.capture();
    EXPECT_EQ(file_text(t.env["TUNEDEK"] + "/CD" + IDNUM + ".CD").substr(0, 38),
              "Some Band / Looked Up\r\nAlpha (Japan)\r\n");
}

TEST(LookupE2E, AGnudbAnswerOfAStatusAloneIsNoMatchAndThePlayerGoesOn) {
    TmuxHarness t;
    LocalHttpServer musicbrainz, gnudb;
    serve_lookups(t, musicbrainz, gnudb);
    // MusicBrainz knows nothing (its 404), and gnudb's query says "200" and nothing more.
    gnudb.answer("/~cddb/cddb.cgi?cmd=cddb+query", {200, "200\r\n", "text/plain"});
    t.env["TUNEDEK_CDROM"] = rip(t);
    t.start();
    ASSERT_TRUE(t.wait_row(1, "Not known at MusicBrainz or gnudb", 20)) << t.capture();
    ASSERT_EQ(gnudb.requests().size(), 1u);
    t.send_keys("p", true);
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
    EXPECT_EQ(t.wait_exit(0.5), -1) << t.capture();
}
