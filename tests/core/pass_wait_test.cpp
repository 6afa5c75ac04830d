#include "core/pass_wait.hpp"

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "support/clocked_input.hpp"

namespace {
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
    ManualClock clock;
    ClockedInput input(clock);
    input.keys = {"", "", ""};
    ScriptedJoystick joystick;
    RecordingCommandRunner commands;
    App app(Devices{drives, display, input, joystick, clock, commands});
    idle_wait(app, 0.75, true);
    EXPECT_EQ(input.waited, 0);
    // A dialog leaves the command for the main loop: it sleeps, rather than spin on it.
    idle_wait(app, 0.75);
    EXPECT_EQ(input.waited, 0.75);
    drives.waiting = false;
    idle_wait(app, 0.75, true);
    EXPECT_EQ(input.waited, 1.5);
}
