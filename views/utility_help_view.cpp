#include "views/utility_help_view.hpp"

#include "platform/system/unicode_text.hpp"
#include "core/app.hpp"
#include "core/timer_state.hpp"
#include "core/view_state.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "utils/help_page.hpp"

namespace {
constexpr const char* XMCD_LABEL = "XMCD ID= ";
constexpr const char* FREEDB_LABEL = "FREEDB ID= ";
constexpr const char* MUSICBRAINZ_LABEL = "MUSICBRAINZ ID=";
constexpr size_t ID_WIDTH = 28;

std::string padded(const std::string& text, size_t width) {
    return fit_to_columns(text, static_cast<int>(width));
}

// BASIC's STR$: a blank for the sign of a positive number, no trailing blank.
std::string signed_number(int value) { return trim_right(number_text(value)); }
}  // namespace

std::string event_readout(const App& app, const TimerState& timers) {
    return message_text(app.messages, 33) + timers.event_time + message_text(app.messages, 34) +
           signed_number(timers.event_track) + message_text(app.messages, 35) + signed_number(timers.event_mode);
}

void draw_utility_help(App& app, ViewState& views, const TimerState& timers) {
    PlayerState& p = app.player;
    if (p.display_mode != p.shown_mode) {
        screen_color(app.screen, 7, 0);
        clear_work_area(app.screen, app.layout, app.font, p, "");
        utility_help_screen(app);
        if (!timers.event_time.empty()) {
            print_markup(app.screen, app.layout.work_top + 16, 20, event_readout(app, timers));
            screen_color(app.screen, 7, 0);
        }
    }
    const int32_t frames = p.position.disc_frames;
    screen_color(app.screen, 7, 0);
    print_at(app.screen, 4, READOUT_COLUMN,
             message_text(app.messages, 32) + format_template("###", frames - views.last_frames) + "   ");
    views.last_frames = frames;
    print_at(app.screen, 5, READOUT_COLUMN, XMCD_LABEL + app.disc.xmcd_id_text);
    // The IDs the metadata services know the disc by, below the xmcd one.
    print_at(app.screen, 6, READOUT_COLUMN, padded(FREEDB_LABEL + app.disc.freedb_id, ID_WIDTH));
    print_at(app.screen, 7, READOUT_COLUMN, MUSICBRAINZ_LABEL);
    print_at(app.screen, 8, READOUT_COLUMN, padded(app.disc.musicbrainz_id, ID_WIDTH));
}
