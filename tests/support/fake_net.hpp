#pragma once
// A NetService for tests of the player's lookups: answers by the address asked, at once or when
// let go, and 404 for what it has no answer to; records what was asked and forgotten.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/net_service.hpp"

struct FakeNet final : NetService {
    std::vector<std::pair<std::string, HttpAnswer>> canned;  // a part of the address, and the answer
    bool hold = false;
    std::vector<std::string> urls;
    std::map<uint64_t, std::string> pending;
    std::vector<uint64_t> forgotten;

    void answer(const std::string& part, long status, const std::string& body, const std::string& failure = "") {
        canned.push_back({part, HttpAnswer{0, status, body, failure, failure.find("no answer") == 0}});
    }
    uint64_t submit(const std::string& url) override {
        urls.push_back(url);
        pending[urls.size()] = url;
        return urls.size();
    }
    bool take_answer(uint64_t request, HttpAnswer& out) override {
        const auto found = pending.find(request);
        if (hold || found == pending.end()) return false;
        out = HttpAnswer{request, 404, "{\"error\":\"Not Found\"}", "", false};
        for (const auto& [part, canned_answer] : canned) {
            if (found->second.find(part) == std::string::npos) continue;
            out = canned_answer;
            out.request = request;
            break;
        }
        pending.erase(found);
        return true;
    }
    void forget(uint64_t request) override {
        forgotten.push_back(request);
        pending.erase(request);
    }
};
