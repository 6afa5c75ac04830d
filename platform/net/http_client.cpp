#include "platform/net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {
constexpr int IDLE_WAIT_MS = 3600 * 1000;

bool take_from(std::deque<HttpAnswer>& answers, uint64_t request, HttpAnswer& answer) {
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        if (it->request != request) continue;
        answer = std::move(*it);
        answers.erase(it);
        return true;
    }
    return false;
}

class NoNetService final : public NetService {
public:
    uint64_t submit(const std::string&) override {
        HttpAnswer answer;
        answer.request = next_++;
        answer.failure = NO_NETWORK;
        refused_.push_back(answer);
        return answer.request;
    }
    bool take_answer(uint64_t request, HttpAnswer& answer) override {
        return take_from(refused_, request, answer);
    }
    void forget(uint64_t request) override {
        HttpAnswer dropped;
        take_from(refused_, request, dropped);
    }

private:
    uint64_t next_ = 1;
    std::deque<HttpAnswer> refused_;
};

// One transfer as the worker holds it.
struct Transfer {
    uint64_t request = 0;
    CURL* easy = nullptr;
    std::string body;
    size_t limit = 0;
    bool too_long = false;
    char error[CURL_ERROR_SIZE] = {};
};

size_t take_bytes(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->too_long = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string failure_text(CURLcode code, const Transfer& transfer, const HttpClientSetup& setup) {
    if (transfer.too_long || code == CURLE_FILESIZE_EXCEEDED)
        return "the answer is longer than " + std::to_string(setup.max_bytes / 1024) + " KB";
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "no answer within " + seconds_text(setup.timeout_seconds) + " s";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "the server's name is not known";
        case CURLE_COULDNT_CONNECT:
            return "the server cannot be reached";
        case CURLE_TOO_MANY_REDIRECTS:
            return "too many redirects";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "not an http or https address";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return "the server's certificate cannot be verified";
        default:
            return transfer.error[0] ? transfer.error : curl_easy_strerror(code);
    }
}

std::unique_ptr<Transfer> start_transfer(const HttpClientSetup& setup, uint64_t request, const std::string& url) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->limit = setup.max_bytes;
    CURL* easy = curl_easy_init();
    if (!easy) return transfer;
    transfer->easy = easy;
    const long timeout_ms = static_cast<long>(setup.timeout_seconds * 1000);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, setup.user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, setup.max_redirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(setup.max_bytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_bytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    return transfer;
}

HttpAnswer finish_transfer(Transfer& transfer, CURLcode code, const HttpClientSetup& setup) {
    HttpAnswer answer;
    answer.request = transfer.request;
    if (code == CURLE_OK) {
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &answer.status);
        answer.body = std::move(transfer.body);
    } else {
        answer.failure = failure_text(code, transfer, setup);
        answer.timed_out = code == CURLE_OPERATION_TIMEDOUT;
    }
    return answer;
}

}  // namespace

NetService& no_net_service() {
    static NoNetService none;
    return none;
}

HttpClient::HttpClient(HttpClientSetup setup) : setup_(std::move(setup)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpClient::~HttpClient() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
        worker_.join();
    }
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

uint64_t HttpClient::submit(const std::string& url) {
    uint64_t request = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        request = next_request_++;
        waiting_.push_back(Pending{request, url});
    }
    if (!worker_.joinable()) {
        multi_ = curl_multi_init();
        if (!multi_) {
            std::lock_guard<std::mutex> hold(lock_);
            waiting_.clear();
            done_.push_back(HttpAnswer{request, 0, "", "the network library cannot start", false});
            return request;
        }
        worker_ = std::thread([this] { run(); });
    } else {
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
    return request;
}

bool HttpClient::take_answer(uint64_t request, HttpAnswer& answer) {
    std::lock_guard<std::mutex> hold(lock_);
    return take_from(done_, request, answer);
}

void HttpClient::forget(uint64_t request) {
    std::lock_guard<std::mutex> hold(lock_);
    HttpAnswer dropped;
    if (!take_from(done_, request, dropped)) forgotten_.push_back(request);
}

void HttpClient::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    while (true) {
        std::deque<Pending> taken;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (quit_) break;
            taken.swap(waiting_);
        }
        for (const Pending& pending : taken) {
            std::unique_ptr<Transfer> transfer = start_transfer(setup_, pending.request, pending.url);
            if (!transfer->easy || curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                std::lock_guard<std::mutex> hold(lock_);
                done_.push_back(HttpAnswer{pending.request, 0, "", "the network library cannot start", false});
                if (transfer->easy) curl_easy_cleanup(transfer->easy);
                continue;
            }
            CURL* easy = transfer->easy;
            running.emplace(easy, std::move(transfer));
        }
        int still_running = 0;
        curl_multi_perform(multi, &still_running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const auto found = running.find(easy);
            if (found == running.end()) continue;
            HttpAnswer answer = finish_transfer(*found->second, message->data.result, setup_);
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            running.erase(found);
            std::lock_guard<std::mutex> hold(lock_);
            const auto unwanted = std::find(forgotten_.begin(), forgotten_.end(), answer.request);
            if (unwanted != forgotten_.end())
                forgotten_.erase(unwanted);
            else
                done_.push_back(std::move(answer));
        }
        // Sleeps until a socket or a timer of a transfer is due, or submit and the destructor wake
        // it; with nothing in flight, only they can.
        long due_ms = -1;
        curl_multi_timeout(multi, &due_ms);
        const int wait_ms = running.empty() ? IDLE_WAIT_MS : static_cast<int>(due_ms < 0 ? 1000 : std::min(due_ms, 1000L));
        curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
}
