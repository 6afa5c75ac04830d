#include "library/lrclib.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

#include "platform/net/http_client.hpp"
#include "support/http_server.hpp"

namespace {
const LrclibQuery QUERY = {"The Band", "Song & Dance", "An Album", 200};

std::string record(const std::string& synced, const std::string& plain, double duration = 200) {
    auto field = [](const std::string& text) { return text.empty() ? std::string("null") : "\"" + text + "\""; };
    return "{\"id\":7,\"trackName\":\"Song & Dance\",\"artistName\":\"The Band\",\"albumName\":\"An Album\","
           "\"duration\":" + std::to_string(duration) + ",\"instrumental\":false,\"plainLyrics\":" + field(plain) +
           ",\"syncedLyrics\":" + field(synced) + "}";
}

// LRCLIB's answers from a local server, asked through the real client.
struct LrclibRig {
    LocalHttpServer server;
    HttpClient client{HttpClientSetup{"Tunedek/test ( https://example.invalid )", 5, size_t{1} << 20, 3}};
    LrclibState lrclib;
    LrclibRig() { lrclib.url = server.url(); }
    std::string get_path() const { return "/api/get?artist_name=The%20Band&track_name=Song%20%26%20Dance"; }
    std::string search_path() const { return "/api/search?"; }
    // Steps as the player's passes do until the question ends; counts the steps that found nothing yet.
    LrclibEvent run(int* waits = nullptr, double seconds = 30) {
        lrclib_begin(lrclib, client, QUERY, "019052", 3);
        const double until = steady_seconds() + seconds;
        while (steady_seconds() < until) {
            const LrclibEvent event = lrclib_step(lrclib, client);
            if (event != LRCLIB_NOTHING_YET) return event;
            if (waits) ++*waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return LRCLIB_NOTHING_YET;
    }
};
}  // namespace

TEST(Lrclib, AsksByArtistTitleAlbumAndDurationThenSearchesWithoutTheDuration) {
    EXPECT_EQ(lrclib_get_url("https://lrclib.net", QUERY),
              "https://lrclib.net/api/get?artist_name=The%20Band&track_name=Song%20%26%20Dance"
              "&album_name=An%20Album&duration=200");
    EXPECT_EQ(lrclib_search_url("https://lrclib.net", QUERY),
              "https://lrclib.net/api/search?artist_name=The%20Band&track_name=Song%20%26%20Dance&album_name=An%20Album");
}

TEST(Lrclib, AnExactMatchGivesItsSyncedLyricsBeforeItsPlainOnes) {
    LrclibRig r;
    r.server.answer(r.get_path(), CannedAnswer(200, record("[00:01.00] Synced line", "Plain line")));
    EXPECT_EQ(r.run(), LRCLIB_FOUND);
    EXPECT_TRUE(r.lrclib.found.synced);
    EXPECT_EQ(r.lrclib.found.text, "[00:01.00] Synced line");
    EXPECT_EQ(r.lrclib.stage, LRCLIB_IDLE);
    const std::vector<SeenRequest> seen = r.server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].user_agent.rfind("Tunedek/", 0), 0u);
}

TEST(Lrclib, PlainLyricsAloneAreTaken) {
    LrclibRig r;
    r.server.answer(r.get_path(), CannedAnswer(200, record("", "Only plain\\nwords")));
    EXPECT_EQ(r.run(), LRCLIB_FOUND);
    EXPECT_FALSE(r.lrclib.found.synced);
    EXPECT_EQ(r.lrclib.found.text, "Only plain\nwords");
}

TEST(Lrclib, WithoutAnExactMatchTheSearchFindsTheTrackOfTheRightLength) {
    LrclibRig r;
    r.server.answer(r.get_path(), CannedAnswer(404, "{\"code\":404,\"name\":\"TrackNotFound\"}"));
    r.server.answer(r.search_path(),
                    CannedAnswer(200, "[" + record("[00:01.00] Too long", "", 260) + "," + record("", "Plain", 201) +
                                          "," + record("[00:02.00] Right", "", 198.5) + ",7]"));
    EXPECT_EQ(r.run(), LRCLIB_FOUND);
    EXPECT_EQ(r.lrclib.found.text, "[00:02.00] Right");
    const std::vector<SeenRequest> seen = r.server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, "/api/search?artist_name=The%20Band&track_name=Song%20%26%20Dance&album_name=An%20Album");
}

TEST(Lrclib, NothingAnywhereIsNotFound) {
    LrclibRig r;
    // The server knows nothing: 404 to both.
    EXPECT_EQ(r.run(), LRCLIB_NOT_FOUND);
    EXPECT_EQ(r.server.requests().size(), 2u);
    // A search whose tracks are all of other lengths, or without lyrics, finds none either.
    r.server.answer(r.search_path(), CannedAnswer(200, "[" + record("[00:01.00] x", "", 100) + "," + record("", "") + "]"));
    EXPECT_EQ(r.run(), LRCLIB_NOT_FOUND);
    r.server.answer(r.get_path(), CannedAnswer(200, record("", "")));  // an instrumental
    EXPECT_EQ(r.run(), LRCLIB_NOT_FOUND);
}

TEST(Lrclib, AnswersThatAreNotLrclibsFailAndSaySo) {
    for (const CannedAnswer& answer : {CannedAnswer(200, "<html>busy</html>", "text/html"), CannedAnswer(200, "[1,2]"),
                                       CannedAnswer(500, "oops")}) {
        LrclibRig r;
        r.server.answer(r.get_path(), answer);
        EXPECT_EQ(r.run(), LRCLIB_FAILED) << answer.body;
        EXPECT_FALSE(r.lrclib.failure.empty()) << answer.body;
    }
}

TEST(Lrclib, ASlowServerIsGivenUpAfterTheClientsLimitWithoutAStepEverWaiting) {
    LrclibRig r;
    r.server.answer(r.get_path(), CannedAnswer(200, record("[00:01.00] Late", "")));
    r.server.set_delay(8);
    int waits = 0;
    const double begin = steady_seconds();
    EXPECT_EQ(r.run(&waits), LRCLIB_FAILED);
    EXPECT_NE(r.lrclib.failure.find("no answer"), std::string::npos) << r.lrclib.failure;
    // Many passes went by meanwhile, each one returning at once.
    EXPECT_GT(waits, 20);
    EXPECT_GE(steady_seconds() - begin, 4.5);
}

TEST(Lrclib, ACancelledQuestionIsForgotten) {
    LrclibRig r;
    r.server.set_delay(2);
    lrclib_begin(r.lrclib, r.client, QUERY, "019052", 3);
    lrclib_cancel(r.lrclib, r.client);
    EXPECT_EQ(r.lrclib.stage, LRCLIB_IDLE);
    EXPECT_EQ(lrclib_step(r.lrclib, r.client), LRCLIB_NOTHING_YET);
}

TEST(Lrclib, AFailureWhileAnAnswerIsTakenEndsTheQuestionAndNothingElse) {
    // /api/get knows no exact match, and the search cannot even be sent.
    struct FailingNet final : NetService {
        int submitted = 0;
        uint64_t submit(const std::string&) override {
            if (++submitted > 1) throw std::bad_alloc();
            return 1;
        }
        bool take_answer(uint64_t, HttpAnswer& answer) override {
            answer.status = 404;
            return submitted == 1;
        }
        void forget(uint64_t) override {}
    } net;
    LrclibState lrclib;
    lrclib_begin(lrclib, net, QUERY, "019052", 3);
    LrclibEvent event = LRCLIB_NOTHING_YET;
    ASSERT_NO_THROW(event = lrclib_step(lrclib, net));
    EXPECT_EQ(event, LRCLIB_FAILED);
    EXPECT_EQ(lrclib.failure, "an answer that could not be read (std::bad_alloc)");
    EXPECT_EQ(lrclib.stage, LRCLIB_IDLE);
}
