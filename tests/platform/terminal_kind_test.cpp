#include "platform/system/terminal_kind.hpp"

#include <gtest/gtest.h>

TEST(TerminalKind, TermAndTheMultiplexersVariablesDecide) {
    struct Case {
        const char* term;
        bool in_gnu_screen, in_tmux;
        TerminalKind want;
    };
    const Case cases[] = {
        {"xterm-256color", false, false, TERMINAL_XTERM},
        {"xterm-kitty", false, false, TERMINAL_XTERM},
        {"", false, false, TERMINAL_XTERM},
        {"linux", false, false, TERMINAL_LINUX_CONSOLE},
        {"rxvt-unicode-256color", false, false, TERMINAL_RXVT},
        {"rxvt", false, false, TERMINAL_RXVT},
        {"st-256color", false, false, TERMINAL_ST},
        {"st", false, false, TERMINAL_ST},
        {"stterm-256color", false, false, TERMINAL_XTERM},  // not st's own name
        {"screen", false, true, TERMINAL_TMUX},
        {"tmux-256color", false, true, TERMINAL_TMUX},
        {"screen.xterm-256color", true, false, TERMINAL_GNU_SCREEN},
        {"screen", true, true, TERMINAL_GNU_SCREEN},  // nested: the one that holds Esc back wins
        {"screen", false, false, TERMINAL_XTERM},     // over ssh neither variable comes along
        {"rxvt-unicode-256color", false, true, TERMINAL_TMUX},  // tmux sends its own sequences
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal_kind(c.term, c.in_gnu_screen, c.in_tmux), c.want) << c.term << c.in_gnu_screen << c.in_tmux;
}

TEST(TerminalKind, TheTerminalsThatShowBlinkAsSteadyTextOrABrightBackgroundAreKnown) {
    struct Case {
        const char* term;
        bool kitty_window, alacritty_window;
        bool blinks;
    };
    const Case cases[] = {
        {"xterm-256color", false, false, true},
        {"xterm", false, false, true},
        {"screen", false, false, true},
        {"rxvt-unicode-256color", false, false, false},
        {"xterm-kitty", false, false, false},
        {"alacritty", false, false, false},
        {"alacritty-direct", false, false, false},
        {"alacrittyx", false, false, true},  // not Alacritty's own name
        // Without its own TERM (no terminfo entry installed), or a multiplexer started in it.
        {"xterm-256color", true, false, false},
        {"xterm-256color", false, true, false},
        {"tmux-256color", true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal_blinks(c.term, c.kitty_window, c.alacritty_window), c.blinks)
            << c.term << c.kitty_window << c.alacritty_window;
}
