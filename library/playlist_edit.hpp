#pragma once
// Editing the PlayList: steps inserted and deleted at the marker, the marker keys, programmed
// play on and off, and the generators (all tracks, jumble, the tracks with lyrics).
#include <cstdint>

struct App;
struct PlayList;

// insert_step refuses a step when this many are present, so editing stops there.
constexpr int16_t MAX_INSERTED_STEPS = 99;

// Counts the steps of each value (index 0: pauses) and points current_step at the last step
// that holds current_track.
void recount_uses(PlayList& list, int16_t current_track);
// Puts `value` at the marker and moves the marker past it.
void insert_step(PlayList& list, int16_t value, int16_t current_track);
// Deletes the step at the marker; nothing when the marker is past the last step.
// The caller redraws the grid (shown_track = -1, redraw).
void delete_step(PlayList& list, int16_t current_track);
// All tracks 1..track_count in disc order, the marker after them.
void fill_all_tracks(PlayList& list, int16_t track_count, int16_t current_track);

// A marker key of the PlayList grid by scan code (Up, Down, Left, Right, Home, End); false,
// with nothing changed, for any other key.
bool move_marker(App& app, int scan_code);
// The commands below change the PlayList and what plays; the caller shows the panel again.
void toggle_programmed(App& app);  // "G"
void clear_or_fill(App& app);      // "C"
void jumble(App& app);             // "J"
void lyric_tracks_only(App& app);  // "^"
