// gnudb's answer to "cddb query": whatever the lines hold, each match read names a category and
// a disc ID that are safe to put in the next request.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/metadata_lookup.hpp"

namespace {
bool plain_word(const std::string& word) {
    if (word.empty()) return false;
    for (const char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<GnudbMatch> matches;
    const ServiceAnswer answer = parse_gnudb_query(body, matches);
    if (answer == ServiceAnswer::FOUND && matches.empty()) __builtin_trap();
    if (answer != ServiceAnswer::FOUND && !matches.empty()) __builtin_trap();
    if (matches.size() > MAX_RELEASES) __builtin_trap();
    for (const GnudbMatch& match : matches)
        if (!plain_word(match.category) || !plain_word(match.disc_id)) __builtin_trap();
    return 0;
}
