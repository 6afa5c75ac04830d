#include "library/tape_dub.hpp"


#include <cstddef>
#include "cdrom/disc.hpp"
#include "core/playlist.hpp"
#include "library/disc_info.hpp"
#include "library/playlist_edit.hpp"

int16_t fit_tracks_to_sides(PlayList& list, const DiscToc& toc, int32_t disc_end, int32_t side_frames,
                         int16_t current_track) {
    const int16_t n = toc_track_count(toc);
    int16_t count = 0;
    int32_t side_start = 0;
    auto append = [&](int16_t value) {
        if (count >= MAX_PLAYLIST_STEPS) return false;
        list.steps[static_cast<size_t>(++count)] = value;
        return true;
    };
    int16_t fitted = 0;
    for (int16_t m = 1; m <= n; ++m) {
        const int32_t start = toc.entries[static_cast<size_t>(m)].start;
        const int32_t end = m < n ? toc.entries[static_cast<size_t>(m + 1)].start : disc_end;
        if (end - side_start > side_frames) {
            if (!append(0)) break;
            side_start = start;
        }
        if (!append(m)) break;
        ++fitted;
    }
    list.step_count = count;
    list.jumbled = false;
    list.marker = static_cast<int16_t>(count + 1);
    list.current_step = 1;
    recount_uses(list, current_track);
    return static_cast<int16_t>(n - fitted);
}
