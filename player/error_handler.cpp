#include "player/error_handler.hpp"

#include "core/app.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
// Waits for a key in `allowed` (or any key when it is empty), keeping the panel moving.
std::string wait_for_answer(App& app, const std::string& allowed, double limit_seconds) {
    const double until = app.dev.clock.now() + limit_seconds;
    while (app.dev.clock.now() < until) {
        update_status(app);
        idle_wait(app, PASS_WAIT_SECONDS);
        std::string key = app.dev.input.poll_key();
        if (key.size() == 1) key = to_upper(key);
        if (key.empty()) continue;
        if (allowed.empty() || (key.size() == 1 && allowed.find(key[0]) != std::string::npos)) return key;
    }
    return "";
}
}  // namespace

std::string error_dialog(App& app, const TrapError& error) {
    screen_color(app.screen, 20, 0);
    big_text(app.screen, app.font, app.layout.work_top, 1, 0, 0, "Error!");
    screen_color(app.screen, 14, 0);
    int16_t row = static_cast<int16_t>(app.screen.cursor_row + 1);
    print_at(app.screen, row, 1,
             "ERROR#" + number_text(error.number) + " at line " + number_text(error.location));
    screen_color(app.screen, 15, 0);
    print_at(app.screen, static_cast<int16_t>(row + 2), 1, error_text(error.number, error.location));
    if (!error_offers_retry(error.number)) return "";
    print_markup(app.screen, static_cast<int16_t>(app.layout.work_top + 12), 2,
                 "$Do you want to: @R#etry, @C#ancel, or @A#bort Program$?");
    return wait_for_answer(app, "RCA\x1b", 1e9);
}

bool run_trapped(App& app, const std::function<void()>& step) {
    if (app.command_line == "!") {
        step();
        return true;
    }
    for (;;) {
        try {
            step();
            return true;
        } catch (const TrapError& error) {
            screen_color(app.screen, 7, 0);
            clear_work_area(app.screen, app.layout, app.font, app.player, "");
            const std::string answer = error_dialog(app, error);
            if (answer == "R") {
                clear_work_area(app.screen, app.layout, app.font, app.player, "");
                continue;
            }
            if (answer == "A") {
                screen_color(app.screen, 7, 0);
                screen_clear(app.screen);
                app.player.quit = true;
                return false;
            }
            if (answer != "C") {
                screen_color(app.screen, 7, 0);
                print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 14), 2, "Press any key...");
                wait_for_answer(app, "", 60);
            }
            screen_color(app.screen, 7, 0);
            clear_work_area(app.screen, app.layout, app.font, app.player, "");
            request_refresh(app);
            return false;
        }
    }
}
