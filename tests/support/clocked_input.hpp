#pragma once
// A player for dialogs that wait for keys. Its input hands out scripted keys; a wait that
// finds no key ready lets the manual clock run for the whole timeout, as a real wait would,
// so a playing drive moves on while a dialog waits. A key text "" in the script is one such
// empty wait: polls find nothing until a wait has used it up. A loop that polls on and on
// without waiting (a spin) makes it throw. `on_wait` sees the player at each wait, that is,
// what the screen shows then.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/input_device.hpp"
#include "support/test_rig.hpp"

class ClockedInput final : public InputDevice {
public:
    explicit ClockedInput(ManualClock& clock) : clock_(clock) {}
    std::deque<std::string> keys;
    MouseState mouse_state;
    std::deque<MouseState> mouse_readings;  // read one by one before mouse_state
    bool has_mouse = false;
    int waits = 0;
    double waited = 0;  // seconds the clock ran in waits
    std::function<void()> on_wait;
    bool text_entry = false;  // as the line editor last set it
    bool typed_at = true;  // a terminal, rather than a file or a pipe

    // Throws when the script has run out: a dialog still waiting then would wait forever.
    bool wait_input(double seconds) override;
    std::string poll_key() override;
    void set_text_entry(bool on) override { text_entry = on; }
    uint8_t shift_flags() override { return 0; }
    bool mouse_present() override { return has_mouse; }
    MouseState mouse() override;
    void show_mouse(bool) override {}
    bool interactive() const override { return typed_at; }

private:
    static constexpr int SPIN_LIMIT = 1000;
    ManualClock& clock_;
    int empty_polls_ = 0;
};

// A TestRig's drives, screen and clock with a ClockedInput for the keys.
struct DialogRig {
    TestRig rig;
    ClockedInput input{rig.clock};
    std::unique_ptr<App> app;

    explicit DialogRig(const std::string& cdrom) : rig(cdrom) {}
    // Start-up as the program does it, with the library in rig.dir.
    void start();
    std::string row(int row_number);  // UTF-8 text of a row of the visible page
};
