#include "platform/system/terminal_session.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <string>
#include <thread>

#include "platform/input/terminal_input.hpp"
#include "platform/screen/terminal_screen.hpp"

namespace {

struct Pty {
    int master = -1, slave = -1;
    Pty() {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    std::string output() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(master, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    termios modes() {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

// Forks a child that enters an xterm session on `pty` and then runs `then` with it; the parent
// gets the child's pid.
template <typename Then>
pid_t fork_in_session(const Pty& pty, Then then) {
    const pid_t child = fork();
    if (child != 0) return child;
    TerminalSession session(pty.slave, pty.slave);
    session.kind = TERMINAL_XTERM;
    session.quiet_stderr = false;
    if (!session.enter()) _exit(3);
    then(session);
    _exit(0);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ino_t inode_of(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return st.st_ino;
}

}  // namespace

TEST(TerminalSession, EnterTakesTheTerminalAndLeaveGivesItBack) {
    Pty pty;
    const termios before = pty.modes();
    ASSERT_TRUE(before.c_lflag & ICANON);
    TerminalSession session(pty.slave, pty.slave);
    session.kind = TERMINAL_XTERM;
    session.quiet_stderr = false;
    ASSERT_TRUE(session.enter());
    EXPECT_TRUE(session.active());
    const termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(pty.output(), terminal_enter_sequence(TERMINAL_XTERM));
    EXPECT_GE(session.resize.fd, 0);

    session.leave();
    EXPECT_FALSE(session.active());
    EXPECT_EQ(pty.output(), terminal_leave_sequence(TERMINAL_XTERM));
    const termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(session.resize.fd, -1);

    session.leave();  // a second leave sends nothing
    EXPECT_EQ(pty.output(), "");

    ASSERT_TRUE(session.enter());  // and the terminal can be taken again
    EXPECT_EQ(pty.output(), terminal_enter_sequence(TERMINAL_XTERM));
}

TEST(TerminalSession, SequencesUndoInReverse) {
    const std::string enter = terminal_enter_sequence(TERMINAL_XTERM);
    const std::string leave = terminal_leave_sequence(TERMINAL_XTERM);
    for (const char* on_off : {"\x1b[?1049", "\x1b[?7", "\x1b[?25", "\x1b[?1003", "\x1b[?1006"}) {
        EXPECT_TRUE(has(enter, on_off)) << on_off + 1;
        EXPECT_TRUE(has(leave, on_off)) << on_off + 1;
    }
    EXPECT_TRUE(has(enter, "\x1b[?1h\x1b="));  // keypad-transmit
    EXPECT_TRUE(has(leave, "\x1b[?1l\x1b>"));
    EXPECT_TRUE(has(enter, "\x1b[>1u"));
    EXPECT_TRUE(has(leave, "\x1b[<u"));
    EXPECT_TRUE(has(enter, "\x1b[>4;2m"));
    EXPECT_TRUE(has(leave, "\x1b[>4m"));
    EXPECT_EQ(leave.rfind("\x1b[?1049l"), leave.size() - 8);  // the main screen comes back last
    // The console knows neither keyboard protocol nor, usefully, the application keypad; it gets
    // its own cursor shape reset.
    EXPECT_FALSE(has(terminal_enter_sequence(TERMINAL_LINUX_CONSOLE), "\x1b[>"));
    EXPECT_FALSE(has(terminal_enter_sequence(TERMINAL_LINUX_CONSOLE), "\x1b="));
    EXPECT_FALSE(has(terminal_enter_sequence(TERMINAL_RXVT), "\x1b="));  // rxvt's keypad: the same
    EXPECT_FALSE(has(terminal_leave_sequence(TERMINAL_RXVT), "\x1b>"));
    EXPECT_TRUE(has(terminal_enter_sequence(TERMINAL_TMUX), "\x1b[?1h\x1b="));
    EXPECT_TRUE(has(terminal_leave_sequence(TERMINAL_LINUX_CONSOLE), "\x1b[?0c"));
}

TEST(TerminalSession, EveryTerminalIsClearedAtTheEndWhereTheAlternateScreenMayBeMissing) {
    for (TerminalKind kind : {TERMINAL_XTERM, TERMINAL_LINUX_CONSOLE, TERMINAL_RXVT, TERMINAL_ST, TERMINAL_TMUX,
                              TERMINAL_GNU_SCREEN}) {
        const std::string leave = terminal_leave_sequence(kind);
        EXPECT_EQ(leave.rfind("\x1b[H\x1b[2J\x1b[?1049l"), leave.size() - 15) << int(kind);
        EXPECT_EQ(leave.find("\x1b[0m"), 0u) << int(kind);  // cleared in the terminal's own colours
    }
}

TEST(TerminalSession, MultiplexersAskTheOuterTerminalForMetaAsEscape) {
    // GNU screen passes a DCS string on to the terminal outside; tmux does with allow-passthrough.
    const std::string screen_enter = terminal_enter_sequence(TERMINAL_GNU_SCREEN);
    EXPECT_TRUE(has(screen_enter, "\x1bP\x1b[?1036s\x1b[?1036h\x1b\\"));
    EXPECT_TRUE(has(terminal_leave_sequence(TERMINAL_GNU_SCREEN), "\x1bP\x1b[?1036r\x1b\\"));
    EXPECT_TRUE(has(terminal_enter_sequence(TERMINAL_TMUX), "\x1bPtmux;\x1b\x1b[?1036s\x1b\x1b[?1036h\x1b\\"));
    // Before the alternate screen: tmux drops what a pane passes through while it waits to be
    // redrawn, and switching screens makes it wait.
    for (TerminalKind kind : {TERMINAL_TMUX, TERMINAL_GNU_SCREEN}) {
        const std::string enter = terminal_enter_sequence(kind);
        EXPECT_LT(enter.find("[?1036h"), enter.find("\x1b[?1049h")) << int(kind);
    }
    EXPECT_TRUE(has(terminal_leave_sequence(TERMINAL_TMUX), "\x1bPtmux;\x1b\x1b[?1036r\x1b\\"));
    EXPECT_FALSE(has(terminal_enter_sequence(TERMINAL_XTERM), "\x1bP"));
    // GNU screen 4 holds a lone Esc back while a program has the mouse: no mouse asked there.
    EXPECT_FALSE(terminal_wants_mouse(TERMINAL_GNU_SCREEN));
    EXPECT_FALSE(has(screen_enter, "\x1b[?100"));
    EXPECT_FALSE(has(terminal_leave_sequence(TERMINAL_GNU_SCREEN), "\x1b[?100"));
    EXPECT_TRUE(terminal_wants_mouse(TERMINAL_TMUX));
}

TEST(TerminalSession, StandardErrorIsQuietWhileTheScreenIsShown) {
    Pty pty;
    const ino_t original = inode_of(2);
    struct stat null_stat {};
    ASSERT_EQ(stat("/dev/null", &null_stat), 0);
    TerminalSession session(pty.slave, pty.slave);
    ASSERT_TRUE(session.enter());
    EXPECT_EQ(inode_of(2), null_stat.st_ino);
    session.leave();
    EXPECT_EQ(inode_of(2), original);
}

TEST(TerminalSession, NotATerminalIsRefused) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TerminalSession session(fds[0], fds[1]);
    EXPECT_FALSE(session.enter());
    EXPECT_FALSE(session.active());
    close(fds[0]);
    close(fds[1]);
}

TEST(TerminalSession, ASignalWhileTheTerminalIsBeingLeftEndsTheProgram) {
    Pty pty;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork_in_session(pty, [&](TerminalSession& session) {
        close(ready[0]);
        // A terminal nobody reads, full: leaving waits on its last bytes, as it may on a terminal
        // that is closing.
        fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
        const std::string filler(512, 'x');
        for (int refused = 0; refused < 20;) {
            // Big writes while they go, then single bytes, until not one more goes in.
            if (write(pty.slave, filler.data(), refused < 10 ? filler.size() : 1) > 0) {
                refused = 0;
            } else {
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) & ~O_NONBLOCK);
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        session.leave();
    });
    ASSERT_GE(child, 0);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the leave
    kill(child, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int look = 0; look < 500 && ended == 0; ++look) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the program went on catching its own signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    close(ready[0]);
}

TEST(TerminalSession, TerminationSignalLeavesTheTerminalFirst) {
    Pty pty;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork_in_session(pty, [&](TerminalSession&) {
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        for (;;) pause();
    });
    ASSERT_GE(child, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    const std::string out = pty.output();
    EXPECT_NE(out.find(terminal_leave_sequence(TERMINAL_XTERM)), std::string::npos);
    EXPECT_TRUE(pty.modes().c_lflag & ICANON);
    close(ready[0]);
    close(ready[1]);
}

TEST(TerminalSession, ATerminalThatHasGoneEndsTheProgramAsAHangUpWouldWhereSIGHUPIsIgnored) {
    // Each way a player finds out: its input ends, or what it writes cannot be written.
    const struct {
        const char* what;
        bool reads;
    } cases[] = {{"reading", true}, {"writing", false}};
    for (const auto& c : cases) {
        Pty pty;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGHUP, SIG_IGN);  // as nohup starts it
            close(pty.master);
            TerminalSession session(pty.slave, pty.slave);
            session.quiet_stderr = false;
            if (!session.enter()) _exit(3);
            [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
            TerminalInput input(pty.slave, nullptr, false);
            FdTerminalPort port(pty.slave, nullptr);
            for (int pass = 0; pass < 500; ++pass) {
                if (c.reads) {
                    input.wait_input(0.02);
                    input.poll_key();
                } else {
                    port.write("x");
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            _exit(0);  // ten seconds and still going
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << c.what;
        close(ready[0]);
        pty.output();
        close(pty.master);  // the terminal window is closed
        pty.master = -1;
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child) << c.what;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << c.what << " " << status;
    }
}
