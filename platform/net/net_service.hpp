#pragma once
// Asking web services without keeping the player waiting: the player hands a request over and,
// on a later pass, takes the finished answer.
#include <cstdint>
#include <string>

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
