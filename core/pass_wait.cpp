#include "core/pass_wait.hpp"

#include <algorithm>

#include "core/app.hpp"

void idle_wait(App& app, double seconds, bool takes_remote_commands) {
    app.dev.display.present(app.screen);
    // A command read with the server's other words, during a request, wakes nothing.
    if (takes_remote_commands && app.dev.drives.remote_commands_waiting()) seconds = 0;
    app.dev.input.wake_on(app.dev.drives.change_fd());
    const double redraw = app.dev.display.redraw_due_in();
    app.dev.input.wait_input(redraw >= 0 ? std::min(seconds, redraw) : seconds);
    // A drive that changes by itself (a play ends) or by another's command ends the wait too.
    // What its server said is read only then, so a pass that nothing woke asks the socket nothing.
    if (app.dev.input.woke_on()) app.dev.drives.take_changes();
}

void pass_status(App& app) {
    if (app.hooks.update_status) app.hooks.update_status(app);
}

void pass_play(App& app) {
    if (app.hooks.keep_playing) app.hooks.keep_playing(app);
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
