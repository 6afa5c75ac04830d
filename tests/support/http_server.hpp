#pragma once
// A small HTTP server on 127.0.0.1 for tests, serving canned answers the test writes: by the
// longest matching prefix of the request target, else 404. It can be slow (each answer waits
// first) and records the requests it got.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct CannedAnswer {
    int status = 200;
    std::string body;
    std::string content_type;
    std::string location;  // a Location header, for redirects
    CannedAnswer(int status_code = 200, std::string text = "",
                 std::string type = "application/json; charset=utf-8", std::string redirect = "")
        : status(status_code), body(std::move(text)), content_type(std::move(type)), location(std::move(redirect)) {}
};

struct SeenRequest {
    std::string target;  // path and query, as sent
    std::string user_agent;
    double at = 0;  // steady-clock seconds
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string url() const;
    void answer(const std::string& target_prefix, CannedAnswer canned);
    // Every answer waits this long first (the connection stays open).
    void set_delay(double seconds);
    std::vector<SeenRequest> requests();

private:
    void serve();
    void handle(int fd);
    // Waits up to `seconds` or until the server stops; false when it stopped.
    bool pause(double seconds);

    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    int port_ = 0;
    std::mutex lock_;
    std::map<std::string, CannedAnswer> answers_;
    double delay_ = 0;
    std::vector<SeenRequest> seen_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// Seconds on the steady clock, as SeenRequest::at counts them.
double steady_seconds();
