#pragma once
// How every waiting loop lets time pass: the status panel moved on, the screen shown, input
// waited for without spinning.
struct App;

// How long a pass waits for input: short enough for the panel to move smoothly, long
// enough that a playing player uses almost no processor.
constexpr double PASS_WAIT_SECONDS = 0.02;

// Shows the screen, then waits up to `seconds` for input without spinning. The main loop, which
// takes the remote control's commands every pass, does not wait while one is there.
void idle_wait(App& app, double seconds, bool takes_remote_commands = false);
// The player's status update, when the player has lent it (a bare App in a test has none).
void pass_status(App& app);
// The play's sequencing, likewise: for a dialog that stands while an unattended player plays on.
void pass_play(App& app);
// Marks the view and the panel for a full redraw on the next pass.
void request_refresh(App& app);
