#pragma once
// Moving the drive: play, stop, cue, search, the two-digit entry, eject, volume and fades,
// drive selection, and identifying the disc in the drive.
#include <cstdint>
#include <string>

#include "core/track_bounds.hpp"

struct App;

void play_current(App& app);
void stop_play(App& app);
void select_track(App& app);
void next_track(App& app);
void previous_track(App& app);
void pause_resume(App& app);
void stop_or_first(App& app);
// On an idle drive (neither playing nor paused), cues current_track, so that the next play
// starts there; after G and J have made the first step current.
void cue_current_track(App& app);
// After the PlayList changed on an idle drive: its first step is current and cued, so that the
// next play starts the list from its beginning.
void cue_first_step(App& app);
// A search key by its scan code (Left 75, Right 77, Up 72, Down 80, PgUp 73, PgDn 81,
// Home 71, End 79; Ctrl/Alt-Left and -Right as Left and Right).
void search_key(App& app, int scan_code);
// Plays from `target` to the end of the disc (the search of every key and of the progress bar).
void search_to(App& app, int32_t target, bool reset_lyrics);
void enter_digit(App& app, char digit);
// Backspace: clears the entry, or deletes the PlayList step before the marker.
void backspace_key(App& app);
void eject_or_close(App& app);
void apply_volume(App& app);
void change_volume(App& app, int by);
void toggle_mute(App& app);
void start_fade_out(App& app);
void start_fade_in(App& app);
void fade_step(App& app);
void select_drive(App& app);
void drive_down(App& app);  // "<"
void drive_up(App& app);    // ">"
void reset_drive(App& app); // "~"
// Shift-F5..F7 and Alt-4..Alt-9: unit n, or tray n when the entry is "0".
void select_unit_or_tray(App& app, int16_t n);
// The transport keys of the line editor: Alt-Up pause or resume, Alt-Down play, Alt-Left and
// Alt-Right five seconds back or on.
void nudge_transport(App& app, int scan_code);
void check_disc(App& app);
void load_disc(App& app);
