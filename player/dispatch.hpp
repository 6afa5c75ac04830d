#pragma once
// Turns the key of the pass into an action: the one-character keys and the extended keys,
// each by its table, with the mouse pointer hidden by the caller.
struct App;

// The one-character `key` of the pass (letters upper-cased).
void dispatch_key(App& app);
// The extended `key` of the pass (NUL and the scan code).
void dispatch_extended_key(App& app);

// Key E, and the main loop's edit request: the edit action of the current mode.
void edit_action(App& app);
// M and Tab: the next of modes 1..8; from Help, the mode before Help (1 when that was above 8).
void next_mode(App& app);
// Shift-Tab: the mode before, below 1 back to 8.
void previous_mode(App& app);
// The vertical bar key: the next row-3 bar.
void cycle_bar(App& app);
// Choosing a mode by F-key or Help ends the display-mode timer.
void switch_mode_timer_off(App& app);

// The title edits that keys and clicks start: the disc title, the current track's title, and
// the titles from a line of the track list on (0 is the disc title).
void start_disc_title_edit(App& app);
void start_track_title_edit(App& app);
void start_titles_edit(App& app, int first_line);
