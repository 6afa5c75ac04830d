#pragma once
// The program-wide error trap: a failed step shows the error report and, where the user can
// cure the failure, offers Retry, Cancel or Abort.
#include <functional>
#include <string>

struct App;
struct TrapError;

// Runs `step`; on a trapped error shows the report and retries on "R". Returns false when the
// step was abandoned, so the caller continues at the main loop's re-entry point. With the
// trap not installed (command line "!"), errors pass through and end the program.
bool run_trapped(App& app, const std::function<void()>& step);
// Draws the report; returns "R", "C", "A", Esc, or "" when no question was asked.
std::string error_dialog(App& app, const TrapError& error);
