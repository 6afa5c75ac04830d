#include "platform/system/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Signal handlers cannot be handed records, so the session that holds the terminal and the
// write end of its resize pipe are the one piece of process-wide state here.
TerminalSession* g_session = nullptr;
volatile sig_atomic_t g_resize_fd = -1;
volatile sig_atomic_t g_resize_signals = 0;
bool g_exit_hook_installed = false;

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the terminal is gone; nothing more to give back
        }
    }
}

void on_resize(int) {
    const int saved_errno = errno;
    const int fd = g_resize_fd;
    g_resize_signals = g_resize_signals + 1;
    if (fd >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void on_ending_signal(int sig) {
    if (g_session) g_session->leave();  // restores the previous dispositions too
    // A signal that came while the session was already being left finds this handler still in
    // place: it must end the program now, or it would catch its own raise for ever.
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == on_ending_signal) {
        now.sa_handler = SIG_DFL;
        ::sigaction(sig, &now, nullptr);
    }
    ::raise(sig);  // delivered as before once this handler returns
}

void leave_at_exit() {
    if (g_session) g_session->leave();
}

}  // namespace

void terminal_gone() {
    if (!g_session || !g_session->active()) return;
    g_session->leave();  // what it can still reach of the terminal
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGHUP, &plain, nullptr);
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    ::sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
    ::raise(SIGHUP);
}

bool resize_drain(ResizeWatch& watch) {
    watch.seen_signals = g_resize_signals;
    // Asks before reading, so that a pipe left blocking can never hold the caller up.
    pollfd p{watch.fd, POLLIN, 0};
    while (watch.fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        char buffer[64];
        if (::read(watch.fd, buffer, sizeof buffer) <= 0) break;
        watch.pending = true;
    }
    return watch.pending;
}

bool resize_seen(ResizeWatch& watch) {
    if (watch.pending || watch.seen_signals != g_resize_signals) return resize_drain(watch);
    return false;
}

bool terminal_available() { return ::isatty(0) == 1 && ::isatty(1) == 1; }

bool terminal_wants_mouse(TerminalKind kind) { return kind != TERMINAL_GNU_SCREEN; }

namespace {

bool is_multiplexer(TerminalKind kind) { return kind == TERMINAL_GNU_SCREEN || kind == TERMINAL_TMUX; }

// Bytes for the terminal outside a multiplexer. GNU screen passes what stands between ESC P and
// ESC \ on as it is; tmux does so, ESCs doubled, when allow-passthrough is on, and drops it
// otherwise.
std::string to_outer_terminal(TerminalKind kind, std::string_view bytes) {
    if (kind == TERMINAL_GNU_SCREEN) return "\x1bP" + std::string(bytes) + "\x1b\\";
    std::string doubled;
    for (const char c : bytes) {
        if (c == '\x1b') doubled += c;
        doubled += c;
    }
    return "\x1bPtmux;" + doubled + "\x1b\\";
}

}  // namespace

std::string terminal_enter_sequence(TerminalKind kind) {
    std::string s;
    // xterm's Meta sets the eighth bit by default, which a multiplexer passes on as a letter
    // (Alt-X as "ø"): ask the outer terminal to send ESC first instead, keeping its own setting.
    // First: tmux drops what is passed through while a pane waits to be redrawn, as it does
    // once the pane has switched to the alternate screen.
    if (is_multiplexer(kind)) s += to_outer_terminal(kind, "\x1b[?1036s\x1b[?1036h");
    s += "\x1b[?1049h"  // alternate screen
         "\x1b[?7l"     // no autowrap: the last column of the last row must not scroll
         "\x1b[?25l";   // cursor hidden until the screen shows it
    if (terminal_wants_mouse(kind)) s += "\x1b[?1003h\x1b[?1006h";  // all mouse motion, SGR reports
    // The console knows neither keyboard protocol.
    if (kind == TERMINAL_LINUX_CONSOLE) return s;
    // Keypad-transmit, so that st's Delete and Insert and tmux's keypad Enter come in their
    // standard form. The console's and rxvt's application keypads would send the keypad's
    // arrows as its digits whatever NumLock says, and they need it for nothing.
    if (kind != TERMINAL_RXVT) s += "\x1b[?1h\x1b=";
    s += "\x1b[>1u"      // kitty keyboard: disambiguate Esc, Alt and Ctrl keys
         "\x1b[?u"       // ask whether it took
         "\x1b[>4;2m";   // xterm modifyOtherKeys; tmux passes it on with extended-keys on
    return s;
}

std::string terminal_leave_sequence(TerminalKind kind) {
    std::string s = "\x1b[0m";
    if (kind == TERMINAL_LINUX_CONSOLE) {
        s += "\x1b[?0c";  // the console's own cursor shape back to its default
    } else {
        if (is_multiplexer(kind)) s += to_outer_terminal(kind, "\x1b[?1036r");
        s += "\x1b[0 q"     // cursor shape back to the user's default
             "\x1b[>4m"     // modifyOtherKeys back to its initial value
             "\x1b[<u";     // kitty keyboard flags popped
        if (kind != TERMINAL_RXVT) s += "\x1b[?1l\x1b>";  // keypad-transmit off
    }
    if (terminal_wants_mouse(kind)) s += "\x1b[?1006l\x1b[?1003l";
    s += "\x1b[?25h"
         "\x1b[?7h"
         // Where the alternate screen is missing (the console, GNU screen's default, tmux with
         // alternate-screen off) the player's screen would stay behind: cleared, cursor home.
         "\x1b[H\x1b[2J"
         "\x1b[?1049l";
    return s;
}

TerminalSession::TerminalSession(int input_fd, int output_fd)
    : kind(terminal_kind_of_environment()), input_fd_(input_fd), output_fd_(output_fd) {}

TerminalSession::~TerminalSession() { leave(); }

bool TerminalSession::enter() {
    if (active_) return true;
    if (g_session && g_session != this) return false;
    if (::isatty(input_fd_) != 1 || ::isatty(output_fd_) != 1) return false;
    if (::tcgetattr(input_fd_, &saved_termios_) != 0) return false;

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;

    termios raw = saved_termios_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG off: Ctrl-C reaches the player as a key, as on the PC.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(input_fd_, TCSAFLUSH, &raw) != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return false;
    }

    resize.fd = pipe_fds[0];
    resize.pending = false;
    resize_write_fd_ = pipe_fds[1];
    g_resize_fd = resize_write_fd_;
    leave_bytes_ = terminal_leave_sequence(kind);
    g_session = this;
    active_ = 1;

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &action, &saved_winch_);
    action.sa_handler = on_ending_signal;
    for (size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
        struct sigaction old {};
        ::sigaction(ENDING_SIGNALS[i], nullptr, &old);
        // A signal the caller chose to ignore (nohup) stays ignored.
        handled_[i] = old.sa_handler != SIG_IGN;
        if (handled_[i]) ::sigaction(ENDING_SIGNALS[i], &action, &saved_actions_[i]);
    }
    if (!g_exit_hook_installed) g_exit_hook_installed = std::atexit(leave_at_exit) == 0;

    write_all(output_fd_, terminal_enter_sequence(kind));

    if (quiet_stderr) {
        saved_stderr_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_stderr_ >= 0 && null_fd >= 0) ::dup2(null_fd, 2);
        if (null_fd >= 0) ::close(null_fd);
    }
    return true;
}

void TerminalSession::leave() {
    if (!active_) return;
    active_ = 0;
    if (saved_stderr_ >= 0) {
        ::dup2(saved_stderr_, 2);
        ::close(saved_stderr_);
        saved_stderr_ = -1;
    }
    write_all(output_fd_, leave_bytes_);
    ::tcsetattr(input_fd_, TCSAFLUSH, &saved_termios_);
    for (size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
        if (handled_[i]) ::sigaction(ENDING_SIGNALS[i], &saved_actions_[i], nullptr);
        handled_[i] = false;
    }
    ::sigaction(SIGWINCH, &saved_winch_, nullptr);
    g_resize_fd = -1;
    if (resize_write_fd_ >= 0) ::close(resize_write_fd_);
    if (resize.fd >= 0) ::close(resize.fd);
    resize_write_fd_ = -1;
    resize.fd = -1;
    if (g_session == this) g_session = nullptr;
}

KeyWaitMode::KeyWaitMode() {
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

KeyWaitMode::~KeyWaitMode() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}
