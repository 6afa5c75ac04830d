#pragma once
// The unit scan view (mode 14): one line per drive, scanned once each time the mode is entered.
#include <cstdint>
#include <string>

struct App;

// One drive's line of the unit scan: ordinal, letter, IDNUM and disc title.
std::string unit_scan_line(App& app, int16_t drive, bool& playing);
// Every drive's line from the cursor down, the current drive's in white. With `switching`, the
// scan stops at the first drive that plays and makes it current.
void unit_scan(App& app, bool switching);

void draw_unit_scan(App& app);
