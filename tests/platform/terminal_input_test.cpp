#include "platform/input/terminal_input.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct PipeInput {
    int fds[2] = {-1, -1};
    ResizeWatch watch;
    int resize_fds[2] = {-1, -1};
    PipeInput() {
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(pipe(resize_fds), 0);
        watch.fd = resize_fds[0];
    }
    ~PipeInput() {
        for (int fd : {fds[0], fds[1], resize_fds[0], resize_fds[1]})
            if (fd >= 0) close(fd);
    }
    void type(std::string_view bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

}  // namespace

TEST(TerminalInput, PollKeyReadsWhatIsWaitingWithoutBlocking) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, true);
    EXPECT_EQ(input.poll_key(), "");
    p.type("q\x1b[1;5D\x1b[15;2~");
    EXPECT_EQ(input.poll_key(), "q");
    EXPECT_EQ(input.poll_key(), ext(115));
    EXPECT_EQ(input.poll_key(), ext(88));
    EXPECT_EQ(input.poll_key(), "");
    EXPECT_TRUE(input.mouse_present());
    EXPECT_EQ(input.shift_flags(), 0);  // not a console, no kitty protocol
}

TEST(TerminalInput, WaitReturnsWhenAKeyArrivesAndFalseWhenNothingCame) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, false);
    EXPECT_FALSE(input.wait_input(0));
    p.type("x");
    EXPECT_TRUE(input.wait_input(5));
    EXPECT_EQ(input.poll_key(), "x");
}

TEST(TerminalInput, LoneEscapeSettlesWhileWaiting) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, false);
    p.type("\x1b");
    EXPECT_TRUE(input.wait_input(5));  // returns once the short settle time is over, not after 5 s
    EXPECT_EQ(input.poll_key(), "\x1b");
}

TEST(TerminalInput, ResizeEndsTheWait) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, false);
    ASSERT_EQ(write(p.resize_fds[1], "w", 1), 1);
    EXPECT_TRUE(input.wait_input(5));
    EXPECT_TRUE(p.watch.pending);  // left for the screen to take
    EXPECT_EQ(input.poll_key(), "");
}

TEST(TerminalInput, MouseReportsGiveTheState) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, true);
    p.type("\x1b[<0;30;4M");
    const MouseState m = input.mouse();
    EXPECT_EQ(m.row, 4);
    EXPECT_EQ(m.column, 30);
    EXPECT_EQ(m.buttons, 1);
    p.type("\x1b[<0;30;4m");
    EXPECT_TRUE(input.wait_input(5));
    EXPECT_EQ(input.mouse().buttons, 0);
}

TEST(TerminalInput, KittyModifiersCountOnce) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, true);
    p.type("\x1b[?1u\x1b[1;5C");
    EXPECT_EQ(input.poll_key(), ext(116));
    EXPECT_EQ(input.shift_flags(), SHIFT_CTRL);
    EXPECT_EQ(input.shift_flags(), 0);
}

TEST(TerminalInput, EndOfInputIsNotAKey) {
    PipeInput p;
    TerminalInput input(p.fds[0], &p.watch, false);
    close(p.fds[1]);
    p.fds[1] = -1;
    EXPECT_FALSE(input.wait_input(0.01));
    EXPECT_EQ(input.poll_key(), "");
    EXPECT_FALSE(input.wait_input(0.01));
}
