#pragma once
// The configuration screen's cursor, kept for the whole run.
#include <cstdint>

// Rows 1..13 are the numeric settings, row 14 the joystick string.
constexpr int16_t CONFIG_ROWS = 14, CONFIG_JOY_ROW = 14;

struct ConfigScreenState {
    int16_t selected_row = 1;
};
