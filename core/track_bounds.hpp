#pragma once
// Where the current track starts and ends on the disc, and how long it is.
struct App;

// track_start, track_end and track_length of the current track (clamped into the disc), and a
// full redraw.
void update_track_bounds(App& app);
