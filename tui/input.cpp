#include "tui/input.hpp"

#include "core/app.hpp"
#include "core/pass_wait.hpp"

namespace {
constexpr uint8_t ALL_JOYSTICK_BUTTONS = JOY_A1 | JOY_B1 | JOY_A2 | JOY_B2;

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Between two samples of a device that is not the keyboard. A key typed meanwhile ends every
// input wait at once, so the rest of the interval is slept to keep the loop from spinning.
void sample_pause(App& app) {
    pass_status(app);
    const double start = app.dev.clock.now();
    idle_wait(app, PASS_WAIT_SECONDS);
    const double left = PASS_WAIT_SECONDS - (app.dev.clock.now() - start);
    if (left > 0) app.dev.clock.sleep(left);
}
}  // namespace

std::string poll_key(App& app) {
    // A key half taken by wait_key was consumed by its reader: its scan code alone would read
    // as an ordinary character.
    app.player.pending_key.clear();
    return app.dev.input.poll_key();
}

char wait_key(App& app) {
    std::string& pending = app.player.pending_key;
    if (!pending.empty()) {
        const char c = pending[0];
        pending.erase(0, 1);
        return c;
    }
    while (true) {
        const std::string key = app.dev.input.poll_key();
        if (!key.empty()) {
            pending = key.substr(1);
            return key[0];
        }
        pass_status(app);
        idle_wait(app, PASS_WAIT_SECONDS);
    }
}

char wait_for_key_in(App& app, std::string_view keys) {
    std::string wanted(keys);
    for (char& c : wanted) c = upper_char(c);
    while (true) {
        const char c = upper_char(wait_key(app));
        if (wanted.find(c) != std::string::npos) return c;
        // An extended key is skipped whole, so its scan code cannot pass for a letter.
        if (c == '\0') app.player.pending_key.clear();
    }
}

uint8_t keyboard_shift_flags(App& app) { return app.dev.input.shift_flags(); }

bool mouse_reset(App& app) { return app.dev.input.mouse_present(); }

void mouse_show(App& app) {
    if (app.player.mouse_present) app.dev.input.show_mouse(true);
}

void mouse_hide(App& app) {
    if (app.player.mouse_present) app.dev.input.show_mouse(false);
}

MouseState mouse_status(App& app) {
    if (!app.player.mouse_present) return {};
    return app.dev.input.mouse();
}

void wait_mouse_release(App& app) {
    while (mouse_status(app).buttons != 0) sample_pause(app);
}

uint8_t read_joystick_buttons(App& app) {
    uint8_t held = app.dev.joystick.buttons() & ALL_JOYSTICK_BUTTONS;
    uint8_t seen = held;
    while (held != 0) {
        sample_pause(app);
        held = app.dev.joystick.buttons() & ALL_JOYSTICK_BUTTONS;
        seen = static_cast<uint8_t>(seen | held);
    }
    return seen;
}
