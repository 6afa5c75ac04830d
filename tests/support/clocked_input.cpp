#include "support/clocked_input.hpp"

#include <cstdlib>
#include <stdexcept>

#include "player/main_loop.hpp"
#include "player/start_up.hpp"

bool ClockedInput::wait_input(double seconds) {
    ++waits;
    if (on_wait) on_wait();
    empty_polls_ = 0;
    if (keys.empty()) throw std::runtime_error("waiting for input after the last scripted key");
    if (!keys.front().empty()) return true;
    keys.pop_front();
    clock_.advance(seconds);
    waited += seconds;
    return false;
}

std::string ClockedInput::poll_key() {
    if (keys.empty() || keys.front().empty()) {
        if (++empty_polls_ > SPIN_LIMIT) throw std::runtime_error("polling again and again without waiting");
        return "";
    }
    std::string key = keys.front();
    keys.pop_front();
    return key;
}

MouseState ClockedInput::mouse() {
    if (mouse_readings.empty()) return mouse_state;
    const MouseState reading = mouse_readings.front();
    mouse_readings.pop_front();
    return reading;
}

void DialogRig::start() {
    rig.make();
    app = std::make_unique<App>(Devices{*rig.drives, rig.display, input, rig.joystick, rig.clock, rig.commands,
                                        empty_port_bus(), *rig.printer, rig.net ? *rig.net : no_net_service()});
    attach_player_hooks(*app);
    screen_init(app->screen, 25);
    ::setenv("TUNEDEK", rig.dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (rig.dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (rig.dir / "data").c_str(), 1);
    ::setenv("TUNEDEK_LOOKUP", rig.lookup.c_str(), 1);
    if (start_up_before_screen(*app)) start_up_screen(*app);
    resume_point(*app);
}

std::string DialogRig::row(int row_number) { return screen_row_utf8(app->screen, row_number); }
