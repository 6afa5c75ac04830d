#include "views/frequency_bars_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/system/cp437.hpp"
#include "cdrom/sound_blaster.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr uint8_t LOWER_HALF_BLOCK = 220;
constexpr int16_t SAMPLES_STEP = 25, SAMPLES_MIN = 10, SCOPE_DELAY_STEP = 5;
constexpr int16_t RANGE_START_MIN = 1, RANGE_START_MAX = 200, BAR_WIDTH_MIN = 2, BAR_WIDTH_MAX = 15;
// The keys stop short of what a 16-bit value holds.
constexpr int16_t PARAM_MAX = 32000;
constexpr int GREEN = 2, YELLOW = 14, RED = 4;

int bar_colour(int height) {
    if (height <= 8) return GREEN;
    if (height <= 11) return YELLOW;
    return RED;
}

int16_t clamp16(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, high)); }
}  // namespace

void derive_bar_range(BarParams& bars) {
    const int end = bars.range_start + (76 - bars.bar_width) / bars.bar_width;
    bars.range_end = static_cast<int16_t>(std::min(end, static_cast<int>(BAR_BINS)));
}

void set_bar_speed(BarParams& bars, const std::array<int32_t, 2>& loops_per_second) {
    bars.samples = clamp16(loops_per_second[1], SAMPLES_MIN, PARAM_MAX);
    bars.scope_delay = clamp16(loops_per_second[0], 0, PARAM_MAX);
}

void clear_bar_buffers(BarParams& bars) {
    bars.bins.fill(0);
    bars.peaks.fill(0);
}

void draw_freq_bars(App& app) {
    BarParams& bars = app.bars;
    const ScreenLayout& layout = app.layout;
    const int bottom = layout.work_top + layout.work_rows;
    const auto base = static_cast<uint16_t>(app.player.sb_base);
    int previous = 0;
    for (int k = 0; k < bars.samples; ++k) {
        const int s = sb_read_sample(app.dev.ports, base);
        const double a = std::abs(s - 127) / AMPLITUDE_DIVISOR;
        const auto bin = static_cast<size_t>(round_half_even(a * (1 + std::abs(s - previous))) % BAR_BINS);
        bars.bins[bin] += a;
        previous = s;
    }
    for (int f = bars.range_start; f <= bars.range_end; ++f) {
        const auto at = static_cast<size_t>(f);
        const double v = std::min<double>(static_cast<double>(round_half_even(bars.bins[at])), layout.work_rows);
        if (v >= bars.peaks[at]) bars.peaks[at] = v;
        bars.peaks[at] -= PEAK_DECAY;
        const auto height = static_cast<int>(round_half_even(bars.peaks[at]));
        const int column = (f - bars.range_start) * bars.bar_width + 3;
        const std::string blocks = cp437_glyph(LOWER_HALF_BLOCK, static_cast<size_t>(bars.bar_width - 1));
        const std::string blanks(static_cast<size_t>(bars.bar_width - 1), ' ');
        for (int t = 1; t <= height + 1; ++t) {
            screen_color(app.screen, bar_colour(t), 0);
            print_at(app.screen, static_cast<int16_t>(bottom - t), column, t <= height ? blocks : blanks);
        }
    }
    bars.bins.fill(0);
    screen_color(app.screen, 7, 0);
}

void draw_freq_bar_view(App& app) {
    PlayerState& p = app.player;
    BarParams& bars = app.bars;
    if (p.redraw) {
        clear_bar_buffers(bars);
        clear_work_area(app.screen, app.layout, app.font, p, "");
    }
    if (bars.show_params) {
        screen_color(app.screen, 7, 0);
        print_at(app.screen, app.layout.work_top, 1,
                 "Samples=" + number_text(bars.samples) + ", BarWidth=" + number_text(bars.bar_width - 1) +
                     ", Bar Range=" + number_text(bars.range_start) + "to" + number_text(bars.range_end));
    }
    draw_freq_bars(app);
}

void bar_speed_key(App& app, int direction) {
    BarParams& bars = app.bars;
    if (app.player.display_mode == MODE_SCOPE) {
        bars.scope_delay = clamp16(bars.scope_delay + direction * SCOPE_DELAY_STEP, 0, PARAM_MAX);
    } else {
        bars.samples = clamp16(bars.samples + direction * SAMPLES_STEP, SAMPLES_MIN, PARAM_MAX);
    }
}

void bar_range_key(App& app, int direction) {
    BarParams& bars = app.bars;
    bars.range_start = clamp16(bars.range_start + direction, RANGE_START_MIN, RANGE_START_MAX);
    derive_bar_range(bars);
    request_refresh(app);
}

namespace {
void change_bar_width(App& app, int by) {
    BarParams& bars = app.bars;
    bars.bar_width = clamp16(bars.bar_width + by, BAR_WIDTH_MIN, BAR_WIDTH_MAX);
    derive_bar_range(bars);
    // The bars move to other columns: the old ones must not stay behind.
    if (app.player.display_mode == MODE_FREQ_BARS) request_refresh(app);
}
}  // namespace

void bar_width_up_key(App& app) {
    if (app.player.display_mode == MODE_SCOPE) {
        app.bars.scope_sync = !app.bars.scope_sync;
        return;
    }
    change_bar_width(app, 1);
}

void bar_width_down_key(App& app) {
    if (app.player.display_mode == MODE_SCOPE) {
        app.bars.scope_delay = 0;
        return;
    }
    change_bar_width(app, -1);
}

void toggle_bar_params(App& app) {
    app.bars.show_params = !app.bars.show_params;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
}
