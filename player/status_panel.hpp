#pragma once
// The three fixed rows at the top, the status panel at the bottom, and the time displays.
#include "core/pass_wait.hpp"

struct App;

void draw_frame(App& app);
void draw_frame_cleared(App& app);
void refresh_panel(App& app);
void update_status(App& app);
void show_play_state(App& app);
// Row 2's play state from a fresh reading, at once: after a transport key typed in a dialog,
// whose wait draws no play state of its own.
void refresh_play_state(App& app);
void show_track_change(App& app);
// Row 1's disc title as the record holds it now: after anything that read the disc again.
// Without a disc, what row 1 cannot hold (why there is none) goes on over row 2.
void show_disc_title(App& app);
// With the tray open there is no disc: rows 1 and 2 and the disc length show none.
void show_open_tray(App& app);
void show_entry(App& app);
void clear_entry(App& app);
// Throws TrapError (location 666) when the terminal cannot show the alternate height;
// the screen is then left at 25 lines.
void set_screen_height(App& app);
void toggle_full_screen(App& app);
