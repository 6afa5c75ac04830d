#include "player/error_handler.hpp"

#include "core/app.hpp"
#include "tui/error_trap.hpp"

bool run_trapped(App& app, const std::function<void()>& step) {
    if (!app.error_trap_installed) {
        step();
        return true;
    }
    try {
        trapped(app, step);
        return true;
    } catch (const TrapAbandoned&) {
        return false;
    }
}
