// LRC as a rip's file or a tag brings it, in any encoding and form: read into the lyric store,
// then written back as LRC and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/lyric_store.hpp"
#include "lyrics/lrc.hpp"
#include "lyrics/lyric_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LyricStore store;
    read_lrc(std::string_view(reinterpret_cast<const char*>(data), size), store);
    if (store.count < 0 || store.count > MAX_LYRIC_LINES) __builtin_trap();
    std::string written;
    for (const std::string& line : write_lrc(store, {"Title", "Artist", "Album", 750})) written += line + "\r\n";
    LyricStore again;
    read_lrc(written, again);
    if (again.count < 0 || again.count > MAX_LYRIC_LINES) __builtin_trap();
    for (size_t k = 1; k <= static_cast<size_t>(again.count); ++k)
        if (again.words[k].size() > again.text[k].size()) __builtin_trap();
    return 0;
}
