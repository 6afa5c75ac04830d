// Disc information files ("CD" + IDNUM + ".CD"): titles and the PlayList line. The first byte
// says how many tracks the disc has.
#include <cstdint>
#include <string>

#include "core/disc_record.hpp"
#include "core/playlist.hpp"
#include "core/settings_table.hpp"
#include "fuzz/fuzz_support.hpp"
#include "library/disc_info.hpp"
#include "platform/system/trap_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto tracks = static_cast<int16_t>(data[0] % 101);
    fuzz_file("CD012345.CD", data + 1, size - 1);
    DiscRecord disc;
    disc.idnum = "012345";
    PlayList list;
    SettingsTable settings;
    try {
        read_disc_info_file(disc, list, tracks, 1, fuzz_folder(), settings);
    } catch (const TrapError&) {
        return 0;
    }
    if (list.step_count < 0 || list.step_count > MAX_PLAYLIST_STEPS) __builtin_trap();
    for (int16_t step = 1; step <= list.step_count; ++step) {
        const int16_t track = list.steps[static_cast<size_t>(step)];
        if (track < 0 || track > tracks) __builtin_trap();
    }
    return 0;
}
