#pragma once
// The unit scan view (mode 14): one line per drive, scanned once each time the mode is entered.
struct App;

void draw_unit_scan(App& app);
