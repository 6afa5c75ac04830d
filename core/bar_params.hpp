#pragma once
// The parameters and buffers of the frequency bars and the scope.
#include <array>
#include <cstdint>

constexpr double AMPLITUDE_DIVISOR = 42.0;
constexpr double PEAK_DECAY = 1.0;
constexpr int16_t BAR_BINS = 127;

// The speed calibration's loop unit is one sample of the DSP's 22050 a second, so a bar frame
// of loops-per-second / 50 samples reads a fiftieth of a second of sound.
constexpr int16_t BAR_SPEED_START = 22050 / 50;

struct BarParams {
    int16_t samples = BAR_SPEED_START;  // samples per bar frame, at least 10; set by the speed calibration
    int16_t bar_width = 4;     // columns per bar with its blank column, 2..15
    int16_t range_start = 6;   // the first bin drawn, 1..200
    int16_t range_end = 24;    // the last, derived from range_start and bar_width, at most 127
    int16_t scope_delay = BAR_SPEED_START;  // idle loops between two scope samples; likewise
    bool scope_sync = false;   // the scope draws only on some frames of each second
    bool show_params = false;  // the parameter line on the first work row
    // The bars' sums and heights; the scope's samples and the rows of its points.
    std::array<double, 256> bins{};
    std::array<double, 256> peaks{};
};

