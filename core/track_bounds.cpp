#include "core/track_bounds.hpp"

#include "core/app.hpp"

int32_t disc_end(const App& app) {
    const DiscToc& toc = app.player.toc;
    const int32_t first = toc_track_count(toc) >= 1 ? toc.entries[1].start : 0;
    return first + app.disc.disc_length;
}

int32_t track_end_frame(const App& app, int16_t track) {
    const DiscToc& toc = app.player.toc;
    if (track >= 1 && track < toc_track_count(toc)) return toc.entries[static_cast<size_t>(track + 1)].start;
    return disc_end(app);
}

void update_track_bounds(App& app) {
    PlayerState& p = app.player;
    if (p.track_count < 1) return;
    const int16_t track = p.current_track < 1 ? 1 : (p.current_track > p.track_count ? p.track_count : p.current_track);
    p.track_start = p.toc.entries[static_cast<size_t>(track)].start;
    p.track_end = track < p.track_count ? p.toc.entries[static_cast<size_t>(track + 1)].start : disc_end(app);
    p.track_length = p.track_end - p.track_start;
    p.redraw = true;
}
