#include "platform/input/terminal_input.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace {

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// More than this in one go is a paste; the rest waits for the next call.
constexpr size_t MAX_READ_PER_CALL = 65536;

bool same_mouse(const KeyDecoder& d, const MouseState& m) {
    return d.mouse.row == m.row && d.mouse.column == m.column && d.mouse.buttons == m.buttons &&
           !key_decoder_clicks_waiting(d);
}

}  // namespace

bool linux_console_modifiers(int fd, uint8_t& modifiers) {
    unsigned char arg = 6;  // TIOCL_GETSHIFTSTATE
    if (::ioctl(fd, TIOCLINUX, &arg) != 0) return false;
    // Kernel shift-state bits: 0 Shift, 2 Ctrl, 3 Alt, 4/5 left/right Shift, 6/7 left/right Ctrl.
    modifiers = 0;
    if (arg & (1 | 16 | 32)) modifiers |= MOD_SHIFT;
    if (arg & (4 | 64 | 128)) modifiers |= MOD_CTRL;
    if (arg & 8) modifiers |= MOD_ALT;
    return true;
}

TerminalInput::TerminalInput(int fd, ResizeWatch* resize, bool mouse_reporting, TerminalKind terminal)
    : fd_(fd), resize_(resize), mouse_reporting_(mouse_reporting) {
    decoder.terminal = terminal;
    uint8_t modifiers = 0;
    console_ = linux_console_modifiers(fd_, modifiers);
}

uint8_t TerminalInput::console_modifiers() {
    uint8_t modifiers = 0;
    return console_ && linux_console_modifiers(fd_, modifiers) ? modifiers : 0;
}

bool TerminalInput::read_input(double seconds) {
    bool got = false;
    size_t total = 0;
    int timeout_ms = seconds > 0 ? static_cast<int>(std::ceil(seconds * 1000)) : 0;
    woken_ = false;
    quiet_ = false;
    while (total < MAX_READ_PER_CALL) {
        pollfd fds[3] = {{closed_ ? -1 : fd_, POLLIN, 0},
                         {resize_ ? resize_->fd : -1, POLLIN, 0},
                         {timeout_ms > 0 ? wake_fd_ : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            // A signal (a resize) woke us; the pipe says which.
            timeout_ms = 0;
            continue;
        }
        if (ready < 0) {
            closed_ = true;  // nothing to wait on that works: later waits only sleep
            break;
        }
        if (ready == 0) {
            quiet_ = seconds > 0 && total == 0;
            break;
        }
        if (fds[0].revents & POLLNVAL) {
            // Standard input was closed: from now on a wait only waits.
            closed_ = true;
            continue;
        }
        timeout_ms = 0;  // after the first bytes, only what is already there
        if (fds[2].revents) woken_ = true;
        if (fds[1].revents & POLLIN) {
            resize_drain(*resize_);
            got = true;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                key_decoder_feed(decoder, std::string_view(buffer, static_cast<size_t>(n)), now_seconds(),
                                 console_modifiers());
                total += static_cast<size_t>(n);
                got = true;
                continue;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closed_ = true;
                terminal_gone();
            }
        }
        if (!(fds[0].revents & POLLIN)) break;
    }
    return got;
}

bool TerminalInput::wait_input(double seconds) {
    const double end = now_seconds() + std::max(0.0, seconds);
    while (true) {
        const double now = now_seconds();
        key_decoder_flush(decoder, now);
        if (!decoder.keys.empty() || key_decoder_clicks_waiting(decoder)) return true;
        if (now >= end) return false;
        double wait = end - now;
        const double deadline = key_decoder_deadline(decoder);
        if (deadline >= 0) wait = std::clamp(deadline - now, 0.0, wait);
        const MouseState before = decoder.mouse;
        const bool got = read_input(wait);
        if (woken_) return true;
        if (!got) continue;
        key_decoder_flush(decoder, now_seconds());
        if (!decoder.keys.empty() || !same_mouse(decoder, before)) return true;
        if (resize_ && resize_->pending) return true;
    }
}

std::string TerminalInput::poll_key() {
    if (decoder.keys.empty() && !quiet_) read_input(0);
    key_decoder_flush(decoder, now_seconds());
    return key_decoder_take(decoder, text_entry_);
}

bool TerminalInput::interactive() const { return !closed_ && ::isatty(fd_) == 1; }

uint8_t TerminalInput::shift_flags() {
    if (console_) return bios_shift_flags(console_modifiers());
    if (!quiet_) read_input(0);
    if (!decoder.kitty_keyboard) return 0;
    // The kitty protocol tells the modifiers with each key, not when they are let go: they count once.
    const uint8_t flags = bios_shift_flags(decoder.key_modifiers);
    decoder.key_modifiers = 0;
    return flags;
}

MouseState TerminalInput::mouse() {
    if (!quiet_) read_input(0);
    return key_decoder_mouse(decoder);
}
