// LRCLIB's answers as any server may send them: /api/get's record and /api/search's list. What
// is found has text in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/lrclib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const LrclibQuery query{"The Band", "Song", "An Album", 200};
    LrclibLyrics record, searched;
    if (parse_lrclib_record(body, record) == LrclibAnswer::FOUND && record.text.empty()) __builtin_trap();
    if (parse_lrclib_search(body, query, searched) == LrclibAnswer::FOUND && searched.text.empty()) __builtin_trap();
    return 0;
}
