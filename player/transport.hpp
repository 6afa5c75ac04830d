#pragma once
// Moving the drive: play, stop, cue, eject, volume, and identifying the disc in it.
struct App;

void update_track_bounds(App& app);
void play_current(App& app);
void stop_play(App& app);
void select_track(App& app);
void eject_or_close(App& app);
void apply_volume(App& app);
void select_drive(App& app);
void check_disc(App& app);
void load_disc(App& app);
void identify_disc(App& app);
