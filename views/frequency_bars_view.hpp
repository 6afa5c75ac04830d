#pragma once
// The frequency-bar view (mode 7): each live sample of the sound card's input goes into one of
// 127 bins by its amplitude and its step from the sample before, and the bins of the chosen
// range stand as bars with peaks that sink a row a frame. Also the parameter keys of the bars
// and the scope, whose parameters live here with the bars'.
#include <array>
#include <cstdint>

struct App;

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

// range_end from range_start and bar_width: as many bars as fit in 76 columns, at most bin 127.
void derive_bar_range(BarParams& bars);
// The start values that depend on the loop speed: `loops_per_second` as calibrated (the count
// of one second divided by 50, truncated and rounded).
void set_bar_speed(BarParams& bars, const std::array<int32_t, 2>& loops_per_second);
void clear_bar_buffers(BarParams& bars);

// The view of mode 7, every pass.
void draw_freq_bar_view(App& app);
void draw_freq_bars(App& app);

// The parameter keys, in modes 7 and 8 (and, for the bar values, any mode):
// "{" / "}" (direction -1 / +1): the scope delay -/+ 5 in mode 8, else the samples -/+ 25.
void bar_speed_key(App& app, int direction);
// ";" / "'": the first bin -/+ 1, the range derived again, and a full redraw.
void bar_range_key(App& app, int direction);
// Double quote: the scope's sync toggled in mode 8, else the bar width + 1.
void bar_width_up_key(App& app);
// ":": the scope delay to 0 in mode 8, else the bar width - 1.
void bar_width_down_key(App& app);
// Insert in modes 7 and 8: the parameter line on or off, and the work area cleared.
void toggle_bar_params(App& app);
