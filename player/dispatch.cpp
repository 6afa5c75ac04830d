#include "player/dispatch.hpp"

#include "player/app.hpp"
#include "player/error_handler.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/work_area.hpp"

namespace {
void cycle_time_display(App& app) {
    PlayerState& p = app.player;
    p.time_display = static_cast<int16_t>(p.time_display % 6 + 1);
    refresh_panel(app);
}

void toggle_video(App& app) {
    app.player.alt_video = static_cast<int16_t>(1 - app.player.alt_video);
    set_screen_height(app);
}

// Until the yes/no dialog exists: the question in the work area and one key.
void ask_quit(App& app) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, message_text(app.messages, 20));
    std::string answer;
    while (answer.empty()) {
        update_status(app);
        idle_wait(app, 0.02);
        answer = app.dev.input.poll_key();
    }
    if (answer == "y" || answer == "Y") {
        exit_player(app);
        return;
    }
    set_display_mode(app, app.player.display_mode);
}
}  // namespace

void dispatch_key(App& app) {
    switch (app.player.key[0]) {
        case 'T': cycle_time_display(app); break;
        case 'F': toggle_full_screen(app); break;
        case 'V': toggle_video(app); break;
        case 'Q': ask_quit(app); break;
        default: break;
    }
}

void dispatch_extended_key(App& app) {
    if (app.player.key[1] == SCAN_ALT_X) exit_player(app);
}
