#pragma once
// Asking web services without keeping the player waiting: the player hands a request over and,
// on a later pass, takes the finished answer. The transfers run on a worker thread of the
// client's own; the player's side never blocks on the network.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpAnswer {
    uint64_t request = 0;
    long status = 0;  // the HTTP status; 0 when no answer came
    std::string body;
    std::string failure;  // why no usable answer came ("no answer within 5 s"), or ""
    bool timed_out = false;
};

class NetService {
public:
    virtual ~NetService() = default;
    // Hands a GET of `url` over and returns its number (never 0).
    virtual uint64_t submit(const std::string& url) = 0;
    // Takes the answer to `request` when it has come; never waits.
    virtual bool take_answer(uint64_t request, HttpAnswer& answer) = 0;
    // The answer to `request` is no longer wanted: it is dropped when it comes.
    virtual void forget(uint64_t request) = 0;
};

// Refuses every request at once, for a player without network access (and for tests).
NetService& no_net_service();
constexpr const char* NO_NETWORK = "no network access";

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
