#pragma once
// The real NetService: the transfers run on a worker thread of the client's own, so the
// player's side never blocks on the network.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_service.hpp"

struct HttpClientSetup {
    std::string user_agent;
    double timeout_seconds = 5;           // the whole transfer, connection included
    size_t max_bytes = size_t{1} << 20;   // a longer answer is refused
    long max_redirects = 3;
};

// HTTP and HTTPS through libcurl: certificates verified, http and https only (redirects too),
// at most `max_redirects` redirects, answers up to `max_bytes`.
class HttpClient final : public NetService {
public:
    explicit HttpClient(HttpClientSetup setup);
    // Abandons what is still in flight; returns at once.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    uint64_t submit(const std::string& url) override;
    bool take_answer(uint64_t request, HttpAnswer& answer) override;
    void forget(uint64_t request) override;

private:
    struct Pending {
        uint64_t request = 0;
        std::string url;
    };
    void run();

    HttpClientSetup setup_;
    std::mutex lock_;
    std::deque<Pending> waiting_;  // handed over, not yet taken by the worker
    std::deque<HttpAnswer> done_;  // finished, not yet taken by the player
    std::vector<uint64_t> forgotten_;  // in flight, their answers unwanted
    uint64_t next_request_ = 1;
    bool quit_ = false;
    void* multi_ = nullptr;  // the worker's CURLM, set before the worker starts
    std::thread worker_;     // started with the first request
};
