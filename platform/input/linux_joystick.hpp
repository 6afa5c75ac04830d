#pragma once
// The game-port buttons from the Linux joystick interface: buttons 0..3 of /dev/input/js0, or
// of the device named by TUNEDEK_JOYSTICK. Without a device every read is 0.
#include <cstdint>
#include <string>

#include "platform/input/input_device.hpp"

// TUNEDEK_JOYSTICK when set, else /dev/input/js0.
std::string joystick_device_path();

class LinuxJoystick final : public Joystick {
public:
    explicit LinuxJoystick(std::string path = joystick_device_path());
    ~LinuxJoystick() override;
    LinuxJoystick(const LinuxJoystick&) = delete;
    LinuxJoystick& operator=(const LinuxJoystick&) = delete;

    // Takes in the events waiting and gives the buttons held now; never waits.
    uint8_t buttons() override;
    bool present() const { return fd_ >= 0; }

private:
    void open_device();

    std::string path_;
    int fd_ = -1;
    uint8_t held_ = 0;
    unsigned reads_since_open_try_ = 0;
};
