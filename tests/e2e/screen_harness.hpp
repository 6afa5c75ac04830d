#pragma once
// Runs the real tunedek binary inside GNU screen with screen's default settings (no alternate
// screen, a lone Esc passed on after its maptimeout), screen itself in a tmux terminal that
// sends the keys and shows what screen shows. Screen's sockets live in the test's own folder.
#include <string>
#include <vector>

#include "e2e/tmux_harness.hpp"

struct ScreenHarness {
    TmuxHarness tmux;
    std::string session;  // screen's session name

    ScreenHarness();
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Starts screen with the binary and `args` in its window. Once the binary ends the window
    // prints SHELL_OUTPUT, as a shell's prompt would come, and stays, so that what was left on
    // the screen can be read.
    void start(const std::vector<std::string>& args = {});
};

constexpr const char* SHELL_OUTPUT = "ended";
