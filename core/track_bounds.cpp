#include "core/track_bounds.hpp"

#include "core/app.hpp"

void update_track_bounds(App& app) {
    PlayerState& p = app.player;
    if (p.track_count < 1) return;
    const int16_t track = p.current_track < 1 ? 1 : (p.current_track > p.track_count ? p.track_count : p.current_track);
    p.track_start = p.toc.entries[static_cast<size_t>(track)].start;
    p.track_end = track < p.track_count ? p.toc.entries[static_cast<size_t>(track + 1)].start : app.disc.disc_length;
    p.track_length = p.track_end - p.track_start;
    p.redraw = true;
}
