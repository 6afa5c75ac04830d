// Lyrics files (timed or not) and album files: the lines into the lyric store, and the album's
// song headings matched against the disc's titles.
#include <cstdint>
#include <string>

#include "core/disc_record.hpp"
#include "core/lyric_store.hpp"
#include "fuzz/fuzz_support.hpp"
#include "library/disc_info.hpp"
#include "library/library_text.hpp"
#include "library/lyrics_file.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/trap_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_file("CD012345.ALB", data, size);
    try {
        const std::vector<std::string> lines = read_library_text(path);
        for (const bool stop_at_heading : {false, true}) {
            LyricStore store;
            lyric_store_clear(store);
            size_t next = 0;
            read_lyric_lines(store, lines, next, stop_at_heading);
            if (store.count < 0 || store.count > MAX_LYRIC_LINES || next > lines.size()) __builtin_trap();
        }
        DiscRecord disc;
        disc.idnum = "012345";
        for (int16_t track = 1; track <= 12; ++track)
            disc.track_titles[static_cast<size_t>(track)] = "Song " + std::to_string(track);
        scan_album_songs(disc, 12, fuzz_folder());
    } catch (const TrapError&) {
    }
    return 0;
}
