#pragma once
// The program-wide error trap. A failing file, printer or screen-mode operation throws
// TrapError; the trap shows the full-screen report and, where the user can cure the failure
// (a printer not ready, a disk that failed or is full), asks Retry, Cancel or Abort. Retry runs
// the failed operation again; every other outcome gives up the step in progress, which ends at
// the main loop's re-entry point (or ends the program, on Abort).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/trap_error.hpp"

struct App;

// The text shown for an error number at a location.
std::string error_text(int16_t number, int32_t location);
bool error_offers_retry(int16_t number);

// Thrown once the report has been answered and the step in progress is given up; the main
// loop's trap catches it and goes on at its re-entry point. Not a TrapError, so no inner trap
// reports it again.
struct TrapAbandoned {
    bool abort = false;  // the user chose to end the program
};

enum class TrapOutcome { RETRY, CONTINUE, ABORT };

// From now on failures are reported on the screen; with the command line "!" they are not
// trapped and end the program.
void install_error_trap(App& app);
// Draws the report; returns "R", "C", "A", Esc, or "" when no question was asked.
std::string error_dialog(App& app, const TrapError& error);
// The handler: the report, the answer, and what follows it on the screen. Abort clears the
// screen and marks the player to end; every outcome but Retry and Abort that asked nothing
// waits for a key, at most 60 seconds.
TrapOutcome on_error(App& app, const TrapError& error);
// Runs `operation` under the trap: Retry runs it again; otherwise throws TrapAbandoned.
// Without the trap the failure passes through.
void trapped(App& app, const std::function<void()>& operation);

// Prints "Press any key..." at work_top + 14, column 2 and waits for a key, at most `seconds`,
// keeping the panel moving; the key is dropped.
void press_any_key(App& app, double seconds = 60);
// The one line a failure leaves where nobody watches a screen (a batch run, or "!").
std::string trap_report_line(const TrapError& error);
