#include "core/pass_wait.hpp"

#include <gtest/gtest.h>

#include "core/app.hpp"

namespace {
// Keeps the time each wait was asked for.
class TimedInput final : public InputDevice {
public:
    std::vector<double> waits;
    bool wait_input(double seconds) override {
        waits.push_back(seconds);
        return false;
    }
    std::string poll_key() override { return ""; }
    uint8_t shift_flags() override { return 0; }
    bool mouse_present() override { return false; }
    MouseState mouse() override { return {}; }
    void show_mouse(bool) override {}
};

// A server connection that has read a remote command with its other words.
class DrivesWithACommand final : public DriverService {
public:
    bool waiting = true;
    InstallationCheck installation_check() override { return {1, 3}; }
    void send_request(int16_t, DeviceRequest&) override {}
    std::string disc_problem(int16_t) override { return ""; }
    bool remote_commands_waiting() const override { return waiting; }
};
}  // namespace

TEST(PassWait, OnlyTheMainLoopSkipsItsSleepForARemoteCommandThatWaits) {
    DrivesWithACommand drives;
    HeadlessScreen display;
    TimedInput input;
    ScriptedJoystick joystick;
    ManualClock clock;
    RecordingCommandRunner commands;
    App app(Devices{drives, display, input, joystick, clock, commands});
    idle_wait(app, 0.75, true);
    // A dialog leaves the command for the main loop: it sleeps, rather than spin on it.
    idle_wait(app, 0.75);
    drives.waiting = false;
    idle_wait(app, 0.75, true);
    EXPECT_EQ(input.waits, (std::vector<double>{0, 0.75, 0.75}));
}
