#pragma once
// The large track title (mode 5, "Track") and disc title (mode 6, "CDTitle"): one title in the
// big font, to be read from across the room.
#include <string_view>

struct App;

// The big font in the work area but its last row, columns 1 to 80, in the current colours:
// wrapped at blanks, a word wider than the box cut at its edge, the rest of the box cleared.
void draw_large_text_box(App& app, std::string_view text);
// Each pass: the current track's title in red when the view changed (a redraw or a new track).
void draw_large_track_title(App& app);
// Each pass: the disc title in magenta under the same condition.
void draw_large_disc_title(App& app);
