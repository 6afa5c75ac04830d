#include "library/metadata_lookup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/disc_record.hpp"
#include "library/disc_info.hpp"
#include "platform/net/http_client.hpp"
#include "support/http_server.hpp"
#include "support/lookup_fixtures.hpp"

namespace {
constexpr const char* DISC_ID = "Eaq6hK2pfyjLR8hEPK76r795c2g-";
constexpr const char* FREEDB_ID = "7c0b5e0c";
constexpr const char* TOC_WORDS = "3 150 15150 30150 602";

const FixtureRelease ALBUM = {"The Album", "The Band", "1999-05-03", "GB", "CD", {"One", "Guest / Two", "Three"}};

std::vector<std::string> titles_of(const TitleSource& source) {
    std::vector<std::string> out;
    for (const CarriedText& t : source.tracks) out.push_back(t.performer + "|" + t.title);
    return out;
}

// The services' answers served by a local server, looked up through the real client.
struct LookupRig {
    LocalHttpServer server;
    HttpClient client{HttpClientSetup{"Tunedek/test ( https://example.invalid )", 5, size_t{1} << 20, 3}};
    LookupState lookup;
    DiscRecord disc;
    LookupRig() {
        lookup.musicbrainz_url = server.url();
        lookup.gnudb_url = server.url() + "/gnudb";
        lookup.gnudb_hello = gnudb_hello("", "1.30");
        disc.musicbrainz_id = DISC_ID;
        disc.freedb_id = FREEDB_ID;
    }
    std::string mb_path() const { return std::string("/ws/2/discid/") + DISC_ID; }
    std::string query_path() const { return "/gnudb/~cddb/cddb.cgi?cmd=cddb+query+"; }
    std::string read_path(const std::string& category) const {
        return "/gnudb/~cddb/cddb.cgi?cmd=cddb+read+" + category + "+" + FREEDB_ID;
    }
    // Steps as the player's passes do, with the real clock, until the lookup ends.
    LookupEvent run(double seconds = 30) {
        lookup_begin(lookup, client, disc, 3, TOC_WORDS, false, steady_seconds());
        const double until = steady_seconds() + seconds;
        while (steady_seconds() < until) {
            const LookupEvent event = lookup_step(lookup, client, steady_seconds());
            if (event != LOOKUP_NOTHING_YET) return event;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return LOOKUP_NOTHING_YET;
    }
};

// Records what is asked and answers nothing, for the pace of the requests.
struct SilentNet final : NetService {
    std::vector<std::string> urls;
    std::vector<uint64_t> forgotten;
    uint64_t submit(const std::string& url) override {
        urls.push_back(url);
        return urls.size();
    }
    bool take_answer(uint64_t, HttpAnswer&) override { return false; }
    void forget(uint64_t request) override { forgotten.push_back(request); }
};
}  // namespace

TEST(MetadataLookup, BuildsTheServicesAddresses) {
    EXPECT_EQ(musicbrainz_disc_url("https://musicbrainz.org", DISC_ID),
              "https://musicbrainz.org/ws/2/discid/Eaq6hK2pfyjLR8hEPK76r795c2g-"
              "?inc=recordings+artist-credits&cdstubs=no&fmt=json");
    EXPECT_EQ(gnudb_command_url("https://gnudb.gnudb.org", gnudb_hello("me+you@example.org", "1.30"),
                                "cddb query 7c0b5e0c 3 150 15150 30150 602"),
              "https://gnudb.gnudb.org/~cddb/cddb.cgi?cmd=cddb+query+7c0b5e0c+3+150+15150+30150+602"
              "&hello=me%2Byou+example.org+Tunedek+1.30&proto=6");
    EXPECT_EQ(gnudb_hello("", "1.30"), "anonymous+localhost+Tunedek+1.30");
    EXPECT_EQ(gnudb_hello("no-at-sign", "1.30"), "anonymous+localhost+Tunedek+1.30");
}

TEST(MetadataLookup, ReadsMusicBrainzReleasesWithTheirRecordingsAndCredits) {
    std::vector<ReleaseChoice> releases;
    ASSERT_EQ(parse_musicbrainz_answer(musicbrainz_answer(DISC_ID, {ALBUM}), DISC_ID, releases), ServiceAnswer::FOUND);
    ASSERT_EQ(releases.size(), 1u);
    const ReleaseChoice& r = releases[0];
    EXPECT_EQ(r.titles.disc.title, "The Album");
    EXPECT_EQ(r.titles.disc.performer, "The Band");
    EXPECT_EQ(r.year, "1999");
    EXPECT_EQ(r.country, "GB");
    EXPECT_EQ(r.format, "CD");
    EXPECT_EQ(titles_of(r.titles), (std::vector<std::string>{"The Band|One", "Guest|Two", "The Band|Three"}));

    // A two-disc release: the medium holding our disc gives the tracks, its credits joined.
    const std::string two_discs = R"({"releases":[{"title":"Set","date":"2003","artist-credit":[
        {"name":"A","joinphrase":" & "},{"name":"B","joinphrase":""}],"media":[
        {"format":"CD","discs":[{"id":"other"}],"tracks":[{"title":"Disc one"}]},
        {"format":"Enhanced CD","discs":[{"id":"Eaq6hK2pfyjLR8hEPK76r795c2g-"}],
         "tracks":[{"recording":{"title":"From the recording","artist-credit":[{"name":"C"}]}}]}]}]})";
    ASSERT_EQ(parse_musicbrainz_answer(two_discs, DISC_ID, releases), ServiceAnswer::FOUND);
    EXPECT_EQ(releases[0].titles.disc.performer, "A & B");
    EXPECT_EQ(releases[0].format, "Enhanced CD");
    EXPECT_EQ(titles_of(releases[0].titles), (std::vector<std::string>{"C|From the recording"}));
    EXPECT_EQ(releases[0].disc_number, 2);
    EXPECT_EQ(releases[0].disc_count, 2);
}

TEST(MetadataLookup, TheDiscOfASetIsNamedInItsTitle) {
    const struct {
        const char* media;
        int number, count;
        const char* disc_title;
    } cases[] = {
        // The medium's own number and title.
        {R"([{"position":1,"title":"The Hits","discs":[{"id":"x"}]},
             {"position":2,"title":"The Rarities","discs":[{"id":"Eaq6hK2pfyjLR8hEPK76r795c2g-"}]}])",
         2, 2, "A / Set (disc 2: The Rarities)"},
        // Without a title, and without a position: its place in the list.
        {R"([{"discs":[]},{"discs":[]},{"discs":[{"id":"Eaq6hK2pfyjLR8hEPK76r795c2g-"}]}])", 3, 3, "A / Set (disc 3)"},
        {R"([{"position":"two","discs":[{"id":"Eaq6hK2pfyjLR8hEPK76r795c2g-"}]},{}])", 1, 2, "A / Set (disc 1)"},
        // One disc is no set.
        {R"([{"position":1,"title":"Only","discs":[{"id":"Eaq6hK2pfyjLR8hEPK76r795c2g-"}]}])", 0, 0, "A / Set"},
    };
    for (const auto& c : cases) {
        const std::string body =
            std::string(R"({"releases":[{"title":"Set","artist-credit":[{"name":"A"}],"media":)") + c.media + "}]}";
        std::vector<ReleaseChoice> releases;
        ASSERT_EQ(parse_musicbrainz_answer(body, DISC_ID, releases), ServiceAnswer::FOUND) << c.media;
        EXPECT_EQ(releases[0].disc_number, c.number) << c.media;
        EXPECT_EQ(releases[0].disc_count, c.count) << c.media;
        DiscRecord disc;
        disc.idnum = "218267";
        apply_release(disc, releases[0], 3);
        EXPECT_EQ(disc.disc_title, c.disc_title) << c.media;
    }
}

TEST(MetadataLookup, TakesNothingFromAnswersThatMakeNoSense) {
    const std::pair<std::string, ServiceAnswer> cases[] = {
        {"", ServiceAnswer::GARBAGE},
        {"<html>Service Temporarily Unavailable</html>", ServiceAnswer::GARBAGE},
        {"[1, 2, 3]", ServiceAnswer::GARBAGE},
        {"{\"releases\": 5}", ServiceAnswer::GARBAGE},
        {"{\"error\": \"Not Found\"}", ServiceAnswer::NONE},
        {"{\"releases\": []}", ServiceAnswer::NONE},
        {"{\"releases\": [7, \"x\"]}", ServiceAnswer::NONE},
        // Wrong types inside a release are read as absent, not trusted.
        {R"({"releases":[{"title":5,"date":null,"media":"x","artist-credit":{"name":"y"}}]})", ServiceAnswer::FOUND},
        {std::string(200000, '['), ServiceAnswer::GARBAGE},
    };
    for (const auto& [body, want] : cases) {
        std::vector<ReleaseChoice> releases;
        EXPECT_EQ(parse_musicbrainz_answer(body, DISC_ID, releases), want) << body.substr(0, 60);
        if (want == ServiceAnswer::FOUND) {
            EXPECT_EQ(releases[0].titles.disc.title, "");
            EXPECT_TRUE(releases[0].titles.tracks.empty());
        }
    }
}

TEST(MetadataLookup, CutsAbsurdAnswersToTheRecordsLimits) {
    FixtureRelease absurd = ALBUM;
    absurd.tracks.assign(2000, "Again\x1B[2J\x07");
    std::vector<FixtureRelease> many(MAX_RELEASES + 4, ALBUM);
    many[0] = absurd;
    many[0].title = std::string(100000, 'T');
    std::vector<ReleaseChoice> releases;
    ASSERT_EQ(parse_musicbrainz_answer(musicbrainz_answer(DISC_ID, many), DISC_ID, releases), ServiceAnswer::FOUND);
    EXPECT_EQ(releases.size(), MAX_RELEASES);
    EXPECT_EQ(releases[0].titles.disc.title.size(), CARRIED_TEXT_LIMIT);
    EXPECT_EQ(releases[0].titles.tracks.size(), CARRIED_TRACK_LIMIT);
    DiscRecord disc;
    disc.idnum = "218267";
    apply_release(disc, releases[0], 12);
    EXPECT_EQ(disc.disc_title, "The Band / " + std::string(64 - 11, 'T'));
    // Escape and bell are one character each, which the screen shows as their glyphs.
    EXPECT_EQ(disc.track_titles[12], "Again\x1B[2J\x07");
    EXPECT_EQ(disc.track_titles[13], "Track 13");
}

TEST(MetadataLookup, ReadsGnudbQueriesAndEntries) {
    std::vector<GnudbMatch> matches;
    EXPECT_EQ(parse_gnudb_query("200 rock 7c0b5e0c The Band / The Album\r\n", matches), ServiceAnswer::FOUND);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].category, "rock");
    EXPECT_EQ(matches[0].disc_id, "7c0b5e0c");
    EXPECT_EQ(matches[0].title, "The Band / The Album");
    EXPECT_EQ(parse_gnudb_query(gnudb_query_answer({"rock 7c0b5e0c A / B", "misc 7c0b5e0d C / D", "bad"}), matches),
              ServiceAnswer::FOUND);
    EXPECT_EQ(matches.size(), 2u);
    EXPECT_EQ(parse_gnudb_query("202 No match for disc ID 7c0b5e0c.\r\n", matches), ServiceAnswer::NONE);
    EXPECT_EQ(parse_gnudb_query("403 Database entry is corrupt.\r\n", matches), ServiceAnswer::GARBAGE);
    EXPECT_EQ(parse_gnudb_query("200 ../../etc 7c0b5e0c x\r\n", matches), ServiceAnswer::GARBAGE);
    EXPECT_EQ(parse_gnudb_query("<html>", matches), ServiceAnswer::GARBAGE);

    ReleaseChoice release;
    const std::string entry =
        "210 rock 7c0b5e0c CD database entry follows (until terminating `.')\n# xmcd\nDISCID=7c0b5e0c\n"
        "DTITLE=The Band / A Very Long\nDTITLE= Title\nDYEAR=1999\nTTITLE0=One\nTTITLE1=Guest / Two\\nLines\n"
        "TTITLE2=Three\nTTITLE150=Beyond\nEXTD=\n.\n";
    ASSERT_EQ(parse_gnudb_read(entry, release), ServiceAnswer::FOUND);
    EXPECT_EQ(release.titles.disc.performer, "The Band");
    EXPECT_EQ(release.titles.disc.title, "A Very Long Title");
    EXPECT_EQ(release.year, "1999");
    EXPECT_EQ(release.service, "gnudb");
    EXPECT_EQ(titles_of(release.titles), (std::vector<std::string>{"|One", "Guest|Two Lines", "|Three"}));
    ASSERT_EQ(parse_gnudb_read("210 misc x entry\nDTITLE=Same\n.\n", release), ServiceAnswer::FOUND);
    EXPECT_EQ(release.titles.disc.performer, "Same");
    EXPECT_EQ(release.titles.disc.title, "Same");
    EXPECT_EQ(parse_gnudb_read("401 rock 7c0b5e0c No such CD entry in database.\n", release), ServiceAnswer::GARBAGE);
    EXPECT_EQ(parse_gnudb_read("210 rock x\n# nothing\n.\n", release), ServiceAnswer::GARBAGE);
}

TEST(MetadataLookup, TakesAnswerLinesShorterThanTheirFieldsAsNoMatch) {
    const char* queries[] = {"200", "200\r\n", "200 ", "200 rock", "200 rock 7c0b5e0c", "200  7c0b5e0c x",
                             "210", "211\r\n", "210\r\nrock\r\nrock 7c0b5e0c\r\n.\r\n"};
    for (const char* body : queries) {
        std::vector<GnudbMatch> matches;
        EXPECT_EQ(parse_gnudb_query(body, matches), ServiceAnswer::NONE) << body;
        EXPECT_TRUE(matches.empty()) << body;
    }
    const char* short_statuses[] = {"2", "20", "20\r\n"};
    for (const char* body : short_statuses) {
        std::vector<GnudbMatch> matches;
        EXPECT_EQ(parse_gnudb_query(body, matches), ServiceAnswer::GARBAGE) << body;
    }
    ReleaseChoice release;
    for (const char* body : {"210", "210\n", "2", "210 rock\nTTITLE=\nTTITLE\n="})
        EXPECT_EQ(parse_gnudb_read(body, release), ServiceAnswer::GARBAGE) << body;
}

// Answers the first request with `first`; a later request cannot even be sent.
struct FailingNet final : NetService {
    HttpAnswer first;
    int submitted = 0;
    uint64_t submit(const std::string&) override {
        if (++submitted > 1) throw std::length_error("basic_string::substr");
        return 1;
    }
    bool take_answer(uint64_t, HttpAnswer& answer) override {
        answer = first;
        return submitted == 1;
    }
    void forget(uint64_t) override {}
};

TEST(MetadataLookup, AFailureWhileAnAnswerIsTakenEndsTheLookupAndNothingElse) {
    FailingNet net;
    net.first.status = 404;
    LookupState lookup;
    DiscRecord disc;
    disc.musicbrainz_id = DISC_ID;
    disc.freedb_id = FREEDB_ID;
    lookup_begin(lookup, net, disc, 3, TOC_WORDS, false, 100);
    LookupEvent event = LOOKUP_NOTHING_YET;
    ASSERT_NO_THROW(event = lookup_step(lookup, net, 100));
    EXPECT_EQ(event, LOOKUP_FAILED);
    EXPECT_EQ(lookup.failure, "MusicBrainz: its answer could not be read (basic_string::substr)");
    EXPECT_EQ(lookup.stage, LOOKUP_IDLE);
}

TEST(MetadataLookup, FindsOneReleaseAtMusicBrainz) {
    LookupRig rig;
    rig.server.answer(rig.mb_path(), {200, musicbrainz_answer(DISC_ID, {ALBUM})});
    ASSERT_EQ(rig.run(), LOOKUP_FOUND);
    ASSERT_EQ(rig.lookup.found.size(), 1u);
    EXPECT_EQ(rig.lookup.found[0].service, "MusicBrainz");
    EXPECT_EQ(rig.lookup.stage, LOOKUP_IDLE);
    ASSERT_EQ(rig.server.requests().size(), 1u);  // gnudb is not asked
    EXPECT_EQ(rig.server.requests()[0].user_agent, "Tunedek/test ( https://example.invalid )");
}

TEST(MetadataLookup, OffersEveryReleaseWhenSeveralMatch) {
    LookupRig rig;
    FixtureRelease us = ALBUM, japan = ALBUM, remaster = ALBUM;
    us.country = "US";
    japan.country = "JP";
    remaster.date = "2011";
    rig.server.answer(rig.mb_path(), {200, musicbrainz_answer(DISC_ID, {us, japan, remaster})});
    ASSERT_EQ(rig.run(), LOOKUP_FOUND);
    ASSERT_EQ(rig.lookup.found.size(), 3u);
    EXPECT_EQ(rig.lookup.found[1].country, "JP");
    EXPECT_EQ(rig.lookup.found[2].year, "2011");
}

TEST(MetadataLookup, AsksGnudbWhenMusicBrainzKnowsNothing) {
    LookupRig rig;
    // MusicBrainz: 404, the server's default. gnudb: one match, then its entry.
    rig.server.answer(rig.query_path(), {200, gnudb_query_answer({"rock 7c0b5e0c The Band / Gnudb Album"}), "text/plain"});
    FixtureRelease entry = ALBUM;
    entry.title = "Gnudb Album";
    entry.date = "1999";
    rig.server.answer(rig.read_path("rock"), {200, gnudb_read_answer("rock", FREEDB_ID, entry), "text/plain"});
    ASSERT_EQ(rig.run(), LOOKUP_FOUND);
    ASSERT_EQ(rig.lookup.found.size(), 1u);
    EXPECT_EQ(rig.lookup.found[0].service, "gnudb");
    EXPECT_EQ(rig.lookup.found[0].titles.disc.title, "Gnudb Album");
    EXPECT_EQ(rig.lookup.failure, "");
    const std::vector<SeenRequest> seen = rig.server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].target, "/gnudb/~cddb/cddb.cgi?cmd=cddb+query+7c0b5e0c+3+150+15150+30150+602"
                              "&hello=anonymous+localhost+Tunedek+1.30&proto=6");
}

TEST(MetadataLookup, SaysWhyWhenNeitherServiceAnswers) {
    const struct {
        const char* what;
        CannedAnswer musicbrainz, gnudb;
        LookupEvent want;
        const char* failure;
    } cases[] = {
        {"both 404", {404, "{\"error\":\"Not Found\"}"}, {404, "not here", "text/plain"}, LOOKUP_FAILED,
         "gnudb: it answered 404"},
        {"no match anywhere", {404, "{\"error\":\"Not Found\"}"}, {200, "202 No match for disc ID.\r\n", "text/plain"},
         LOOKUP_NOT_FOUND, ""},
        {"garbage, then nothing", {200, "<html>busy</html>", "text/html"}, {200, "202 No match.\r\n", "text/plain"},
         LOOKUP_FAILED, "MusicBrainz: its answer makes no sense"},
        {"oversized", {200, std::string((size_t{1} << 20) + 10, ' ')}, {200, "202 No match.\r\n", "text/plain"},
         LOOKUP_FAILED, "MusicBrainz: the answer is longer than 1024 KB"},
        {"gnudb's 200 alone", {404, "{\"error\":\"Not Found\"}"}, {200, "200\r\n", "text/plain"}, LOOKUP_NOT_FOUND,
         ""},
        {"rate limited", {503, "{\"error\":\"slow down\"}"}, {200, "garbage", "text/plain"}, LOOKUP_FAILED,
         "MusicBrainz: it answered 503"},
    };
    for (const auto& c : cases) {
        LookupRig rig;
        rig.server.answer(rig.mb_path(), c.musicbrainz);
        rig.server.answer(rig.query_path(), c.gnudb);
        EXPECT_EQ(rig.run(), c.want) << c.what;
        EXPECT_EQ(rig.lookup.failure, c.failure) << c.what;
        EXPECT_TRUE(rig.lookup.found.empty()) << c.what;
    }
}

TEST(MetadataLookup, GivesUpOnASlowServiceAfterItsTimeOut) {
    LookupRig rig;
    HttpClient quick(HttpClientSetup{"Tunedek/test", 0.3, size_t{1} << 20, 3});
    rig.server.set_delay(30);
    lookup_begin(rig.lookup, quick, rig.disc, 3, TOC_WORDS, false, steady_seconds());
    LookupEvent event = LOOKUP_NOTHING_YET;
    for (int k = 0; k < 4000 && event == LOOKUP_NOTHING_YET; ++k) {
        event = lookup_step(rig.lookup, quick, steady_seconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(event, LOOKUP_FAILED);
    EXPECT_TRUE(rig.lookup.timed_out);
    EXPECT_EQ(rig.lookup.failure, "MusicBrainz: no answer within 0.3 s");
}

TEST(MetadataLookup, AsksMusicBrainzAtMostOnceASecond) {
    SilentNet net;
    LookupState lookup;
    lookup.musicbrainz_url = "http://mb";
    DiscRecord disc;
    disc.musicbrainz_id = DISC_ID;
    lookup_begin(lookup, net, disc, 3, TOC_WORDS, false, 100.0);
    EXPECT_EQ(net.urls.size(), 1u);
    // Another disc straight after: it waits for its turn, and the first one's answer is dropped.
    lookup_begin(lookup, net, disc, 4, TOC_WORDS, true, 100.4);
    EXPECT_EQ(net.forgotten, (std::vector<uint64_t>{1}));
    EXPECT_EQ(lookup.stage, LOOKUP_MUSICBRAINZ_TURN);
    lookup_step(lookup, net, 100.9);
    EXPECT_EQ(net.urls.size(), 1u);
    lookup_step(lookup, net, 101.0);
    EXPECT_EQ(net.urls.size(), 2u);
    EXPECT_EQ(lookup.stage, LOOKUP_MUSICBRAINZ);
    lookup_cancel(lookup, net);
    EXPECT_EQ(lookup.stage, LOOKUP_IDLE);
    EXPECT_EQ(net.forgotten.back(), 2u);
}
