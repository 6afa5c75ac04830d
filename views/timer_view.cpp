#include "views/timer_view.hpp"

#include "core/app.hpp"
#include "core/timer_state.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr int TIMER_COLOUR = 14;
}  // namespace

std::string timer_text(const TimerState& timers, double now) {
    double x = 0;
    if (timers.timer_value > 0) x = now - timers.timer_value;
    if (timers.timer_value < 0) x = -timers.timer_value - now;
    // Once the countdown has reached its target there is no time left to show.
    if (x < 0) x = 0;
    const int64_t minutes = round_half_even(x) / 60;
    const int64_t seconds = round_half_even(x - static_cast<double>(minutes * 60));
    return format_mm_ss(static_cast<int32_t>(minutes % 100), static_cast<int32_t>(seconds));
}

void draw_timer(App& app, const TimerState& timers) {
    PlayerState& p = app.player;
    screen_color(app.screen, TIMER_COLOUR, 0);
    big_text(app.screen, app.font, 5, 52, 0, 0, timer_text(timers, app.dev.clock.now()));
    screen_color(app.screen, 7, 0);
    if (p.redraw)
        clear_work_area(app.screen, app.layout, app.font, p,
                        message_text(app.messages, timers.timer_value >= 0 ? 37 : 38));
}
