#include "platform/input/linux_joystick.hpp"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct FifoStick {
    std::filesystem::path dir;
    std::string path;
    int writer = -1;
    FifoStick() {
        char name[] = "/tmp/tunedek-js-XXXXXX";
        dir = mkdtemp(name);
        path = (dir / "js0").string();
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    ~FifoStick() {
        if (writer >= 0) close(writer);
        std::filesystem::remove_all(dir);
    }
    void open_writer() { writer = open(path.c_str(), O_WRONLY | O_NONBLOCK); }
    void send(uint8_t type, uint8_t number, int16_t value) {
        js_event e{};
        e.type = type;
        e.number = number;
        e.value = value;
        ASSERT_EQ(write(writer, &e, sizeof e), static_cast<ssize_t>(sizeof e));
    }
};

}  // namespace

TEST(LinuxJoystick, NoDeviceReadsZero) {
    LinuxJoystick stick("/nonexistent/js0");
    EXPECT_FALSE(stick.present());
    EXPECT_EQ(stick.buttons(), 0);
}

TEST(LinuxJoystick, ButtonsZeroToThreeAreBitsZeroToThree) {
    FifoStick fifo;
    LinuxJoystick stick(fifo.path);
    ASSERT_TRUE(stick.present());
    fifo.open_writer();
    ASSERT_GE(fifo.writer, 0);
    EXPECT_EQ(stick.buttons(), 0);
    fifo.send(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 0);
    fifo.send(JS_EVENT_BUTTON, 0, 1);
    fifo.send(JS_EVENT_BUTTON, 2, 1);
    fifo.send(JS_EVENT_AXIS, 0, 32767);   // axes are not buttons
    fifo.send(JS_EVENT_BUTTON, 5, 1);     // beyond the game port's four
    EXPECT_EQ(stick.buttons(), 5);
    EXPECT_EQ(stick.buttons(), 5);        // held until released
    fifo.send(JS_EVENT_BUTTON, 0, 0);
    fifo.send(JS_EVENT_BUTTON, 3, 1);
    EXPECT_EQ(stick.buttons(), 12);
}
