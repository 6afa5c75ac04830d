/*
 * Picks what appears in the work area by using the player's display mode as an index into a table
 * of 18 entries, so the order of the entries must match the mode numbers. On each pass, draw_view
 * compares the wanted mode with the shown one, clears the area on a difference, then calls the
 * entry's utility and draw functions where they are set. The shown mode, the shown track and the
 * redraw flag are only read here, so within a pass a view sees the same values that draw_view
 * tested, unless a called function changes them. The small helpers below share the convention of
 * setting color 7 on 0 again after drawing.
 */
#include "views/view_framework.hpp"

#include "core/app.hpp"
#include "core/timer_state.hpp"
#include "core/view_state.hpp"
#include "fonts/font_editor.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/work_area.hpp"
#include "config/config_screen.hpp"
#include "core/player_state.hpp"
#include "utils/about_page.hpp"
#include "utils/calendar.hpp"
#include "utils/help_page.hpp"
#include "utils/mixer_screen.hpp"
#include "views/catalog_view.hpp"
#include "views/frequency_bars_view.hpp"
#include "views/karaoke_view.hpp"
#include "views/large_title_view.hpp"
#include "views/lyrics_view.hpp"
#include "views/playlist_view.hpp"
#include "views/scope_view.hpp"
#include "views/timer_view.hpp"
#include "views/track_list_view.hpp"
#include "views/unit_scan_view.hpp"
#include "views/utility_help_view.hpp"

namespace {
constexpr uint8_t ARROW_UP = 24, ARROW_DOWN = 25;
}  // namespace

// Modes left empty get their views with the subsystems that own them: the catalog and the
// font editor.
const std::array<ViewEntry, 18> VIEW_TABLE = {{
    /* MODE_HELP */
    {[](App& app, ViewState&, TimerState&) {
        // The page is painted only on a pass that enters the mode. This works because draw_view
        // leaves shown_mode alone after clearing, so the difference is still visible here.
        if (app.player.shown_mode != app.player.display_mode) draw_help_page(app);
    }},
    /* MODE_PLAYLIST */ {[](App& app, ViewState&, TimerState&) { draw_playlist_grid(app); }},
    /* MODE_CD_INFO */ {[](App& app, ViewState& views, TimerState&) { draw_track_list(app, views); }},
    /* MODE_LYRICS */ {[](App& app, ViewState&, TimerState&) { draw_lyrics_view(app, app.lyrics, app.lyric_view); }},
    /* MODE_KARAOKE */ {[](App& app, ViewState&, TimerState&) { draw_karaoke_view(app, app.lyrics, app.lyric_view); }},
    /* MODE_TRACK */ {[](App& app, ViewState&, TimerState&) { draw_large_track_title(app); }},
    /* MODE_CD_TITLE */ {[](App& app, ViewState&, TimerState&) { draw_large_disc_title(app); }},
    /* MODE_FREQ_BARS */ {[](App& app, ViewState&, TimerState&) { draw_freq_bar_view(app); }},
    /* MODE_SCOPE */ {[](App& app, ViewState&, TimerState&) { draw_scope_view(app); }},
    /* MODE_CONFIG */ {[](App& app, ViewState&, TimerState&) { refresh_configuration_screen(app); }},
    /* MODE_ABOUT */ {[](App& app, ViewState&, TimerState&) { about_screen(app, VERSION_TEXT); }},
    /* MODE_CATALOG */ {[](App& app, ViewState&, TimerState&) { draw_catalog_view(app); }},
    /* MODE_UTILITY_HELP */
    {[](App& app, ViewState& views, TimerState& timers) { draw_utility_help(app, views, timers); }},
    /* MODE_TIMER */ {[](App& app, ViewState&, TimerState& timers) { draw_timer(app, timers); }},
    /* MODE_UNIT_SCAN */ {[](App& app, ViewState&, TimerState&) { draw_unit_scan(app); }},
    /* MODE_FONT_EDITOR */ {nullptr, [](App& app, ViewState&, TimerState&) { font_editor(app, FONT_EDITOR_DRAW); }},
    /* MODE_CALENDAR */
    {[](App& app, ViewState&, TimerState&) { draw_calendar_clock(app); },
     [](App& app, ViewState&, TimerState&) { calendar_screen(app, CALENDAR_DRAW); }},
    /* MODE_MIXER */ {nullptr, [](App& app, ViewState&, TimerState&) { mixer_screen(app, MIXER_DRAW); }},
}};

// Asking does not reset anything, so several views may ask in one pass. With track 4 current and
// track 3 shown, the result is true even without a redraw request.
bool view_changed(const PlayerState& player) { return player.redraw || player.current_track != player.shown_track; }

void draw_view(App& app, ViewState& views, TimerState& timers) {
    PlayerState& p = app.player;
    if (p.display_mode != p.shown_mode) {
        screen_color(app.screen, 7, 0);
        clear_work_area(app.screen, app.layout, app.font, p, "");
    }
    // Modes 0 to 17 have an entry. A mode of -1 or 18 returns here, after the area has already
    // been cleared if the mode changed.
    if (p.display_mode < 0 || static_cast<size_t>(p.display_mode) >= VIEW_TABLE.size()) return;
    const ViewEntry& entry = VIEW_TABLE[static_cast<size_t>(p.display_mode)];
    // The utility runs first so that the mode's own readouts land on the screen it drew.
    if (entry.utility && p.redraw) entry.utility(app, views, timers);
    // This does not depend on redraw. Mode 16 has both functions, so a redraw pass runs the
    // calendar and then the clock, while other passes run the clock alone. Modes 15 and 17 have no
    // draw function.
    if (entry.draw) entry.draw(app, views, timers);
}

void draw_scroll_arrows(App& app) {
    if (!app.player.mouse_present) return;
    screen_color(app.screen, 11, 0);
    // The arrows take column 1 of the first two work rows: with work_top at 5, rows 5 and 6.
    screen_locate(app.screen, app.layout.work_top, 1);
    screen_put_char(app.screen, ARROW_UP);
    screen_locate(app.screen, app.layout.work_top + 1, 1);
    screen_put_char(app.screen, ARROW_DOWN);
    screen_color(app.screen, 7, 0);
}

void draw_calendar_clock(App& app) {
    if (!app.player.full_screen) return;
    screen_color(app.screen, 5, 0);
    // There is no check for a changed time, so the clock is written again on each pass and keeps
    // running between redraws.
    big_text(app.screen, app.font, app.layout.panel_row, -2, 0, 0, app.dev.clock.time_of_day());
    screen_color(app.screen, 7, 0);
}
