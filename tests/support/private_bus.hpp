#pragma once
// A private D-Bus session bus for a test, so that the drives' MPRIS object is driven by real
// clients (playerctl, busctl, gdbus) without the desktop's own bus. Ended with its owner.
#include <sys/types.h>

#include <string>

struct PrivateBus {
    pid_t pid = -1;
    std::string address;  // what DBUS_SESSION_BUS_ADDRESS is set to
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();
};

// Starts `dbus-daemon --session --nofork` and reads its address; false when it does not start.
bool start_private_bus(PrivateBus& bus);
void stop_private_bus(PrivateBus& bus);
// Runs a shell command line with the bus as the session bus (and at most `seconds` long);
// returns what it printed on standard output, its exit status in `status` when given.
std::string on_bus(const PrivateBus& bus, const std::string& command, int* status = nullptr, int seconds = 10);
// Polls `command` on the bus until its output, trimmed of the line end, is `want`; bounded and
// generous, for a loaded machine. Leaves the last output in `last` when given.
bool wait_on_bus(const PrivateBus& bus, const std::string& command, const std::string& want, double seconds = 10,
                 std::string* last = nullptr);
