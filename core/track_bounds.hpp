#pragma once
// Where the current track starts and ends on the disc, and how long it is; where any track and
// the disc end.
#include <cstdint>

struct App;

// track_start, track_end and track_length of the current track (clamped into the disc), and a
// full redraw.
void update_track_bounds(App& app);
// The frame of the lead-out: the end of the last track and of the disc. disc_length counts
// from track 1, which on a disc with hidden audio before it starts well after frame 0.
int32_t disc_end(const App& app);
// The end of `track`: the start of the next one, or the lead-out for the last.
int32_t track_end_frame(const App& app, int16_t track);
