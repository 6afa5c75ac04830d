#pragma once
// Editing the disc title and the track titles in place, with the line editor.
#include <cstdint>

struct App;

// Titles are edited in fields of this many characters.
constexpr int16_t TITLE_EDIT_WIDTH = 64;

// The disc title at row 1, column 8.
void edit_disc_title(App& app);
// The current track's title at row 2, column 8.
void edit_track_title(App& app);
// Line by line from `first_line` (0 is the disc title, 1..N the tracks, each edited where the
// track list shows it): Up and Down (and Enter) move by a line, Home and End to the first and
// last track, PgUp and PgDn by half the work area. Esc writes the information file and leaves.
void edit_titles(App& app, int16_t first_line);
