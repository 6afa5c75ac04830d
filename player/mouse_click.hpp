#pragma once
// The joystick and the mouse turned into keys: button combinations through the JOY setting,
// clicks by where they land (the row-3 bars, the top rows, the work area, the panel), and the
// hover hints of the PlayList grid and the progress bar.
#include <cstdint>
#include <string>

struct App;

// The code string of a row-3 bar: " -+" for the mode bar, messages 17 and 19 for the transport
// and programming bars, "" for the tick and the level meter.
std::string bar_code_string(const App& app, int16_t bar_mode);
// The key a code string gives at a screen column (code position column - 2): its character,
// or the extended key of "@" and two digits when the column falls on any of those three;
// "" outside the string.
std::string bar_code_key(const std::string& codes, int column);

// The joystick and mouse part of a main loop pass, after the keyboard and the blanker and
// before the key is dispatched: a joystick combination becomes the key of the pass; the mouse
// is read, its hover hints drawn and a click handled.
void read_pointer_input(App& app);
// A button is down at (mouse_row, mouse_column): sets `key` or acts at once.
void mouse_click(App& app);
// Mode 1: the title of the PlayList entry under the pointer, on the last work row.
void playlist_hover(App& app);
// The pointer on the progress bar: the track time under it, at the bar's right end.
void progress_hover(App& app);
// The PlayList grid entry (1, 2, ...) under a cell of the work area, or 0 (columns outside
// 4..77, rows above the work area).
int16_t playlist_entry_at(const App& app, int row, int column);
