#pragma once
// The frequency-bar view (mode 7): each live sample of the sound card's input goes into one of
// 127 bins by its amplitude and its step from the sample before, and the bins of the chosen
// range stand as bars with peaks that sink a row a frame. Also the parameter keys of the bars
// and the scope, whose parameters live here with the bars'.
#include <array>
#include <cstdint>

#include "core/bar_params.hpp"

struct App;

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
