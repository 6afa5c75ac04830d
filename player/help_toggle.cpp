#include "player/help_toggle.hpp"

#include "core/app.hpp"
#include "player/dispatch.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "utils/help_page.hpp"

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
