#pragma once
// The terminal while the player's screen is shown: raw input, the alternate screen, mouse
// reporting and the keyboard protocols asked for, standard error kept off the screen, and all
// of it undone on the way out, also when a signal ends the program.
#include <termios.h>

#include <array>
#include <csignal>
#include <string>

#include "platform/system/terminal_kind.hpp"

// The read end of the pipe the SIGWINCH handler writes to, and whether a size change was
// seen and not yet taken by the screen.
struct ResizeWatch {
    int fd = -1;
    bool pending = false;
    int seen_signals = 0;  // the handler's count when the pipe was last drained
};

// Takes what the handler wrote; true when a size change is waiting.
bool resize_drain(ResizeWatch& watch);
// The same, asking the pipe only when the handler ran since the last drain: a pass that no
// signal came in makes no system call for it.
bool resize_seen(ResizeWatch& watch);

// The terminal has gone (its input ended, or writing to it fails with EIO): while a session holds
// it, the program ends as a hang-up ends it, also where SIGHUP is ignored (nohup), for there is
// nobody left to serve. Without a session (a batch run) it does nothing.
void terminal_gone();

// Standard input and output are both terminals.
bool terminal_available();

// Whether the player asks this terminal for mouse reports: GNU screen 4 holds a lone Esc back
// until the next key whenever a program has the mouse on, and Esc matters more.
bool terminal_wants_mouse(TerminalKind kind);

// What enter() sends and leave() sends back, for each kind of terminal.
std::string terminal_enter_sequence(TerminalKind kind);
std::string terminal_leave_sequence(TerminalKind kind);

class TerminalSession {
public:
    explicit TerminalSession(int input_fd = 0, int output_fd = 1);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes the terminal over; false (and nothing changed) when it is not a terminal or another
    // session holds it. Entering again after leave() works, e.g. around an external editor.
    bool enter();
    // Gives the terminal back as it was. Safe to call any number of times, and from a signal
    // handler: it only writes prepared bytes and restores saved settings.
    void leave();
    bool active() const { return active_ != 0; }

    ResizeWatch resize;
    TerminalKind kind = TERMINAL_XTERM;
    // Standard error goes to /dev/null while the screen is shown: libraries print there.
    bool quiet_stderr = true;

private:
    static constexpr std::array<int, 5> ENDING_SIGNALS = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT};
    int input_fd_;
    int output_fd_;
    termios saved_termios_{};
    int saved_stderr_ = -1;
    int resize_write_fd_ = -1;
    volatile sig_atomic_t active_ = 0;
    std::string leave_bytes_;
    struct sigaction saved_winch_{};
    std::array<struct sigaction, ENDING_SIGNALS.size()> saved_actions_{};
    std::array<bool, ENDING_SIGNALS.size()> handled_{};

};

// While a batch WAIT waits, a key on a terminal counts as soon as it is pressed, without Enter
// and without echo; Ctrl-C still ends the program. Standard input that is no terminal is left
// alone. The terminal is given back as it was when this ends.
class KeyWaitMode {
public:
    KeyWaitMode();
    ~KeyWaitMode();
    KeyWaitMode(const KeyWaitMode&) = delete;
    KeyWaitMode& operator=(const KeyWaitMode&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};
