#include "platform/input/linux_joystick.hpp"

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
// A stick plugged in later, or back after being pulled, is looked for again every so many
// reads (some seconds at the main loop's pace), not on every pass.
constexpr unsigned REOPEN_EVERY = 256;
}  // namespace

std::string joystick_device_path() {
    const char* named = std::getenv("TUNEDEK_JOYSTICK");
    return named && *named ? named : "/dev/input/js0";
}

LinuxJoystick::LinuxJoystick(std::string path) : path_(std::move(path)) { open_device(); }

LinuxJoystick::~LinuxJoystick() {
    if (fd_ >= 0) ::close(fd_);
}

void LinuxJoystick::open_device() {
    reads_since_open_try_ = 0;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

uint8_t LinuxJoystick::buttons() {
    if (fd_ < 0) {
        if (++reads_since_open_try_ >= REOPEN_EVERY) open_device();
        if (fd_ < 0) return 0;
    }
    js_event events[32];
    while (true) {
        const ssize_t n = ::read(fd_, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {  // unplugged
                ::close(fd_);
                fd_ = -1;
                held_ = 0;
            }
            break;
        }
        for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(js_event); ++i) {
            const js_event& e = events[i];
            // The driver first reports each button's state with JS_EVENT_INIT set.
            if ((e.type & ~JS_EVENT_INIT) != JS_EVENT_BUTTON || e.number > 3) continue;
            const auto bit = static_cast<uint8_t>(1u << e.number);
            held_ = e.value ? static_cast<uint8_t>(held_ | bit) : static_cast<uint8_t>(held_ & ~bit);
        }
        if (static_cast<size_t>(n) < sizeof events) break;
    }
    return held_;
}
