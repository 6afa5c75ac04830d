#pragma once
// Keyboard and mouse from the terminal: what arrives on the input descriptor goes through the
// KeyDecoder; waiting is poll() on that descriptor and on the resize pipe, never a spin.
#include <cstdint>
#include <string>

#include "platform/input/input_device.hpp"
#include "platform/input/key_decoder.hpp"
#include "platform/system/terminal_session.hpp"

class TerminalInput final : public InputDevice {
public:
    // `resize` (may be null) is the session's watch, so that a size change ends a wait.
    // `mouse_reporting`: the terminal was asked for mouse reports (a TerminalSession does).
    // `terminal` decides the sequences that terminals send for different keys.
    TerminalInput(int fd, ResizeWatch* resize, bool mouse_reporting, TerminalKind terminal = TERMINAL_XTERM);

    bool wait_input(double seconds) override;
    void wake_on(int fd) override { wake_fd_ = fd; }
    bool woke_on() const override { return woken_; }
    std::string poll_key() override;
    void set_text_entry(bool on) override { text_entry_ = on; }
    uint8_t shift_flags() override;
    bool mouse_present() override { return mouse_reporting_; }
    MouseState mouse() override;
    void show_mouse(bool) override {}  // the terminal draws its own pointer
    bool interactive() const override;

    KeyDecoder decoder;

private:
    // Reads whatever is waiting (up to `seconds` for the first byte); true when bytes came.
    bool read_input(double seconds);
    uint8_t console_modifiers();

    int fd_;
    ResizeWatch* resize_;
    bool mouse_reporting_;
    bool console_ = false;  // a Linux virtual console, whose shift state can be read
    bool closed_ = false;   // end of input: waits only sleep from then on
    int wake_fd_ = -1;
    bool woken_ = false;  // the last read found wake_fd_ readable
    bool text_entry_ = false;
    // A wait ran out with nothing from the terminal: until the next wait, what comes is left
    // for it, and the reads of a pass need not look.
    bool quiet_ = false;
};

// The Linux console's shift state (TIOCLINUX 6) on `fd` as MOD_* bits; false when `fd` is not
// a virtual console.
bool linux_console_modifiers(int fd, uint8_t& modifiers);
