#include "core/pass_wait.hpp"

#include "core/app.hpp"

void idle_wait(App& app, double seconds) {
    app.dev.display.present(app.screen);
    app.dev.input.wait_input(seconds);
}

void pass_status(App& app) {
    if (app.hooks.update_status) app.hooks.update_status(app);
}

void request_refresh(App& app) {
    app.player.redraw = true;
    app.player.shown_mode = -1;
    app.player.drawn_top = -1;
    app.player.shown_bar = -1;
    app.player.shown_state = -1;
    app.player.shown_clock.clear();
    app.player.shown_time_text.clear();
}
