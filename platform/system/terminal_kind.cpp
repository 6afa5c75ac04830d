#include "platform/system/terminal_kind.hpp"

#include <cstdlib>

namespace {
bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// "st" itself or one of its variants ("st-256color"), not every name that starts with "st".
bool names_family(std::string_view term, std::string_view family) {
    return term.starts_with(family) && (term.size() == family.size() || term[family.size()] == '-');
}
}  // namespace

TerminalKind terminal_kind(std::string_view term, bool in_gnu_screen, bool in_tmux) {
    if (in_gnu_screen) return TERMINAL_GNU_SCREEN;
    if (in_tmux) return TERMINAL_TMUX;
    if (term == "linux") return TERMINAL_LINUX_CONSOLE;
    if (term.starts_with("rxvt")) return TERMINAL_RXVT;
    if (names_family(term, "st")) return TERMINAL_ST;
    return TERMINAL_XTERM;
}

TerminalKind terminal_kind_of_environment() {
    const char* term = std::getenv("TERM");
    return terminal_kind(term ? term : "", is_set("STY"), is_set("TMUX"));
}

bool terminal_blinks(std::string_view term, bool kitty_window, bool alacritty_window) {
    if (term.starts_with("rxvt") || names_family(term, "xterm-kitty") || names_family(term, "alacritty")) return false;
    return !kitty_window && !alacritty_window;
}

bool terminal_blinks_in_environment() {
    const char* term = std::getenv("TERM");
    return terminal_blinks(term ? term : "", is_set("KITTY_WINDOW_ID"),
                           is_set("ALACRITTY_WINDOW_ID") || is_set("ALACRITTY_SOCKET"));
}
