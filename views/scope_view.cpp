#include "views/scope_view.hpp"

#include <cmath>

#include "platform/system/cp437.hpp"
#include "cdrom/sound_blaster.hpp"
#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "views/frequency_bars_view.hpp"

namespace {
constexpr uint8_t LOWER_HALF_BLOCK = 220, UPPER_HALF_BLOCK = 223;
constexpr int SCOPE_COLOUR = 3;
// Only frames 0..2 of every 15 draw when the scope is synchronised.
constexpr int SYNC_FRAMES = 15, SYNC_DRAWN = 2;
}  // namespace

void draw_scope(App& app) {
    BarParams& bars = app.bars;
    const ScreenLayout& layout = app.layout;
    const auto base = static_cast<uint16_t>(app.player.sb_base);
    screen_color(app.screen, SCOPE_COLOUR, 0);
    const double q = 256.0 / (layout.work_rows * 2 - 2);
    for (int x = 1; x <= SCOPE_COLUMNS; ++x) {
        bars.bins[static_cast<size_t>(x)] = sb_read_sample(app.dev.ports, base);
        app.dev.ports.idle(bars.scope_delay + 1);
    }
    for (int x = 1; x <= SCOPE_COLUMNS; ++x) {
        const auto at = static_cast<size_t>(x);
        const auto old_row = static_cast<int16_t>(layout.work_top + round_half_even(bars.peaks[at]));
        print_at(app.screen, old_row, x, " ");
        const int64_t v = round_half_even(bars.bins[at] / q);
        const auto y = static_cast<int64_t>(std::floor(static_cast<double>(v) / 2 + 0.5));
        bars.peaks[at] = static_cast<double>(y);
        print_at(app.screen, static_cast<int16_t>(layout.work_top + y), x,
                 cp437_glyph(v % 2 == 0 ? LOWER_HALF_BLOCK : UPPER_HALF_BLOCK));
    }
    screen_color(app.screen, 7, 0);
}

void draw_scope_view(App& app) {
    PlayerState& p = app.player;
    BarParams& bars = app.bars;
    if (p.redraw) {
        clear_bar_buffers(bars);
        clear_work_area(app.screen, app.layout, app.font, p, "");
    }
    if (bars.scope_sync && p.position.track_frame % SYNC_FRAMES > SYNC_DRAWN) return;
    if (bars.show_params) {
        screen_color(app.screen, 7, 0);
        print_at(app.screen, app.layout.work_top, 1, "Delay=" + number_text(bars.scope_delay));
    }
    draw_scope(app);
}
