#pragma once
// The trap at the top of each step the player takes (start-up, a pass of the main loop): a
// failure nobody retried ends the step here, and the player goes on at its re-entry point.
#include <functional>

struct App;

// Runs `step` under the trap (tui/error_trap.hpp). Returns false when the step was given up, so
// the caller continues at the main loop's re-entry point; after Abort the player is marked to
// end. Without the trap (command line "!") a failure passes through and ends the program.
bool run_trapped(App& app, const std::function<void()>& step);
