#pragma once
// Which terminal the player talks to, where its keys or its looks differ from xterm's.
#include <cstdint>
#include <string_view>

enum TerminalKind : uint8_t {
    TERMINAL_XTERM,          // xterm and the many that send and show as it does
    TERMINAL_LINUX_CONSOLE,  // no alternate screen, its own cursor shapes and Shift-F keys
    TERMINAL_RXVT,           // its own Shift-F keys; blink drawn as a bright background
    TERMINAL_ST,             // its own Insert and Delete outside keypad-transmit mode
    TERMINAL_TMUX,
    TERMINAL_GNU_SCREEN,     // holds a lone Esc back while a program has the mouse on
};

// From TERM and whether GNU screen's STY and tmux's TMUX variables are set. A multiplexer
// re-encodes the outer terminal's keys, so it counts before TERM; TERM=screen alone is left
// generic, since tmux and GNU screen both use it.
TerminalKind terminal_kind(std::string_view term, bool in_gnu_screen, bool in_tmux);
// The same for this process's environment.
TerminalKind terminal_kind_of_environment();

// Whether the terminal shows SGR 5 as blinking text. rxvt draws it as a bright background, and
// kitty (0.26) and Alacritty as steady text; they are known by TERM or by the variables they
// set in their windows (`kitty_window`: KITTY_WINDOW_ID, `alacritty_window`: ALACRITTY_WINDOW_ID
// or ALACRITTY_SOCKET), which also reach a multiplexer started in them.
bool terminal_blinks(std::string_view term, bool kitty_window, bool alacritty_window);
// The same for this process's environment.
bool terminal_blinks_in_environment();
