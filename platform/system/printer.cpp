#include "platform/system/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/system/command_runner.hpp"
#include "platform/system/open_printer.hpp"
#include "platform/system/trap_error.hpp"

namespace {
constexpr double DEVICE_TIME_LIMIT_SECONDS = 10;
constexpr size_t SPOOLER_MESSAGE_LIMIT = 4096;
constexpr int EXEC_FAILED = 127;

using Steady = std::chrono::steady_clock;

int milliseconds_left(Steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Steady::time_point deadline_after(double seconds) {
    return Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

[[noreturn]] void not_ready(const std::string& detail) { throw TrapError(ERR_DEVICE_TIMEOUT, 0, detail); }
[[noreturn]] void printer_fault(const std::string& detail) { throw TrapError(ERR_DEVICE_FAULT, 0, detail); }

void close_quietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// The first line of what the spooler said, for the report.
std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A file holding the listing, to be the spooler's standard input: nothing to write into a pipe,
// so a spooler that stops reading can neither block us nor end us with SIGPIPE.
int listing_file(const std::string& bytes) {
    const int fd = ::memfd_create("tunedek-listing", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the spooler's messages until it closes its end or the time is up; false on time-out.
bool collect_messages(int fd, Steady::time_point deadline, std::string& said) {
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (said.size() < SPOOLER_MESSAGE_LIMIT) said.append(buffer, static_cast<size_t>(n));
    }
}

// The child's status once it ended, or -1 when the time ran out first (it is then killed).
int wait_for_child(pid_t pid, Steady::time_point deadline) {
    int status = 0;
    while (true) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0 && errno != EINTR) return 0;
        if (milliseconds_left(deadline) == 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::poll(nullptr, 0, 20);
    }
}
}  // namespace

void FilePrinter::print(const std::string& bytes) {
    // Never waits on the open: a FIFO nobody reads, a port with no printer, answer at once.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO || err == EAGAIN || err == EBUSY) not_ready(path_ + ": nothing is taking the listing");
        printer_fault(path_ + ": " + std::strerror(err));
    }
    // A listing goes into a file whole or not at all: a retry after a full disk must not leave
    // the first try's piece before the whole listing.
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const off_t before = regular ? info.st_size : 0;
    auto give_up = [&] {
        if (regular) (void)!::ftruncate(fd, before);
        ::close(fd);
    };
    const Steady::time_point deadline = deadline_after(DEVICE_TIME_LIMIT_SECONDS);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        const int err = n < 0 ? errno : EIO;
        if (err == EINTR) continue;
        if (err == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, milliseconds_left(deadline)) > 0) continue;
            give_up();
            not_ready(path_ + ": the printer took nothing for " +
                      std::to_string(static_cast<int>(DEVICE_TIME_LIMIT_SECONDS)) + " seconds");
        }
        give_up();
        printer_fault(path_ + ": " + std::strerror(err));
    }
    if (regular && ::fsync(fd) != 0) {
        const int err = errno;
        give_up();
        printer_fault(path_ + ": " + std::strerror(err));
    }
    if (::close(fd) != 0 && errno != EINTR) printer_fault(path_ + ": " + std::strerror(errno));
}

void SpoolerPrinter::print(const std::string& bytes) {
    const std::string path = find_program(program_);
    if (path.empty())
        not_ready("no printer: " + program_ + " is not installed, and TUNEDEK_PRINTER names no file or device");
    const int input = listing_file(bytes);
    if (input < 0) printer_fault(program_ + ": the listing could not be handed over: " + std::strerror(errno));
    int messages[2] = {-1, -1};
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (::pipe2(messages, O_CLOEXEC) != 0 || nothing < 0) {
        const int err = errno;
        close_quietly(input);
        close_quietly(nothing);
        close_quietly(messages[0]);
        close_quietly(messages[1]);
        printer_fault(program_ + ": " + std::strerror(err));
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(messages[1], STDERR_FILENO);
        char* const argv[] = {const_cast<char*>(program_.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(EXEC_FAILED);
    }
    const int fork_error = errno;
    ::close(input);
    ::close(nothing);
    ::close(messages[1]);
    if (pid < 0) {
        ::close(messages[0]);
        printer_fault(program_ + ": " + std::strerror(fork_error));
    }
    const Steady::time_point deadline = deadline_after(time_limit_);
    std::string said;
    collect_messages(messages[0], deadline, said);
    ::close(messages[0]);
    const int status = wait_for_child(pid, deadline);
    const std::string seconds = std::to_string(static_cast<int>(time_limit_));
    if (status < 0) not_ready(program_ + " did not take the listing within " + seconds + " seconds");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == EXEC_FAILED) printer_fault(program_ + " could not be started");
    const std::string why = first_line(said);
    printer_fault(program_ + " refused the listing" + (why.empty() ? "" : ": " + why));
}

namespace {
class NoPrinter final : public Printer {
public:
    void print(const std::string&) override { not_ready("no printer is set up"); }
};
}  // namespace

std::unique_ptr<Printer> open_printer() {
    const char* named = std::getenv("TUNEDEK_PRINTER");
    if (named && *named) return std::make_unique<FilePrinter>(named);
    return std::make_unique<SpoolerPrinter>();
}

Printer& no_printer() {
    static NoPrinter none;
    return none;
}
