#include "player/help_toggle.hpp"

#include <string>

#include "player/app.hpp"
#include "player/dispatch.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/work_area.hpp"

namespace {
// The key help text comes with the help screens; until then the page shows only its frame.
void help_screen(App&) {}
}  // namespace

void draw_help_page(App& app) {
    const PlayerState& p = app.player;
    screen_color(app.screen, 15, 1);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    mouse_hide(app);
    help_screen(app);
    std::string letters;
    for (int drive = p.first_drive; drive <= p.last_drive; ++drive) {
        letters += static_cast<char>('A' + drive);
        letters += ' ';
    }
    print_markup(app.screen, 10, 63, "@" + letters);
    print_markup(app.screen, 11, 72, "@" + app.disc.idnum);
    mouse_show(app);
    screen_color(app.screen, 7, 0);
}

void help_toggle(App& app) {
    PlayerState& p = app.player;
    request_refresh(app);
    switch_mode_timer_off(app);
    if (p.display_mode != MODE_HELP) {
        p.mode_before_help = p.display_mode;
        p.display_mode = MODE_HELP;
        refresh_panel(app);
        draw_help_page(app);
    } else {
        set_display_mode(app, p.mode_before_help);
    }
}
