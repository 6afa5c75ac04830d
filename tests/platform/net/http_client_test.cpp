#include "platform/net/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/http_server.hpp"

namespace {
HttpClientSetup test_setup(double timeout = 5) {
    HttpClientSetup setup;
    setup.user_agent = "Tunedek-test/1.0 ( https://example.invalid/contact )";
    setup.timeout_seconds = timeout;
    return setup;
}

// Polls like the player does, a pass at a time; bounded generously for a loaded machine.
bool wait_answer(NetService& net, uint64_t request, HttpAnswer& answer, double seconds = 20) {
    const double until = steady_seconds() + seconds;
    while (steady_seconds() < until) {
        if (net.take_answer(request, answer)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
}  // namespace

TEST(HttpClient, FetchesInTheBackgroundAndNamesItself) {
    LocalHttpServer server;
    server.answer("/hello", {200, "{\"ok\": true}"});
    HttpClient client(test_setup());
    const uint64_t first = client.submit(server.url() + "/hello?x=1");
    const uint64_t second = client.submit(server.url() + "/missing");
    const uint64_t third = client.submit(server.url() + "/hello");
    EXPECT_NE(first, second);
    client.forget(third);
    std::map<uint64_t, HttpAnswer> answers;
    for (uint64_t request : {second, first}) ASSERT_TRUE(wait_answer(client, request, answers[request]));
    EXPECT_EQ(answers[first].status, 200);
    EXPECT_EQ(answers[first].body, "{\"ok\": true}");
    EXPECT_EQ(answers[first].failure, "");
    // A 404 is an answer, not a failure: the caller reads what it means.
    EXPECT_EQ(answers[second].status, 404);
    EXPECT_EQ(answers[second].failure, "");
    const std::vector<SeenRequest> seen = server.requests();
    ASSERT_GE(seen.size(), 2u);
    HttpAnswer dropped;
    EXPECT_FALSE(wait_answer(client, third, dropped, 0.5));
    EXPECT_EQ(seen[0].user_agent, "Tunedek-test/1.0 ( https://example.invalid/contact )");
}

TEST(HttpClient, RefusesWhatItMustNotTake) {
    LocalHttpServer server;
    server.answer("/big", {200, std::string((size_t{1} << 20) + 1, 'x')});
    server.answer("/fits", {200, std::string(size_t{1} << 20, 'x')});
    server.answer("/loop", {302, "", "text/plain", "/loop"});
    HttpClient client(test_setup());
    const struct {
        std::string url;
        std::string failure;
    } cases[] = {
        {server.url() + "/big", "the answer is longer than 1024 KB"},
        {server.url() + "/fits", ""},
        {server.url() + "/loop", "too many redirects"},
        {"file:///etc/passwd", "not an http or https address"},
        {"http://127.0.0.1:1/", "the server cannot be reached"},
    };
    for (const auto& c : cases) {
        const uint64_t request = client.submit(c.url);
        HttpAnswer answer;
        ASSERT_TRUE(wait_answer(client, request, answer)) << c.url;
        EXPECT_EQ(answer.failure, c.failure) << c.url;
        if (!c.failure.empty()) {
            EXPECT_TRUE(answer.body.empty()) << c.url;
        }
    }
    EXPECT_EQ(server.requests().size(), 1u + 1u + 4u);  // the loop is followed three times, then given up
}

TEST(HttpClient, GivesUpOnASlowServerAtItsTimeOut) {
    LocalHttpServer server;
    server.answer("/slow", {200, "late"});
    server.set_delay(30);
    HttpClient client(test_setup(0.3));
    const uint64_t request = client.submit(server.url() + "/slow");
    HttpAnswer answer;
    ASSERT_TRUE(wait_answer(client, request, answer));
    EXPECT_TRUE(answer.timed_out);
    EXPECT_EQ(answer.failure, "no answer within 0.3 s");
}

TEST(HttpClient, LeavesAtOnceWithATransferInFlight) {
    LocalHttpServer server;
    server.set_delay(30);
    {
        HttpClient client(test_setup());
        client.submit(server.url() + "/never");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reaching this line is the test: the client did not wait for the 30 s answer.
    SUCCEED();
}

TEST(NoNetService, RefusesEveryRequest) {
    NetService& none = no_net_service();
    const uint64_t request = none.submit("https://musicbrainz.org/");
    HttpAnswer answer;
    EXPECT_FALSE(none.take_answer(request + 1, answer));
    ASSERT_TRUE(none.take_answer(request, answer));
    EXPECT_EQ(answer.request, request);
    EXPECT_EQ(answer.failure, NO_NETWORK);
    EXPECT_FALSE(none.take_answer(request, answer));
}
