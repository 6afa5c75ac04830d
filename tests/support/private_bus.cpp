#include "support/private_bus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

PrivateBus::~PrivateBus() { stop_private_bus(*this); }

bool start_private_bus(PrivateBus& bus) {
    stop_private_bus(bus);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        // It says on standard error that it may not raise its descriptor limit: no news to a test.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, 2);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                 "--address=unix:tmpdir=/tmp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    bus.pid = pid;
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    bus.address = line;
    if (bus.address.empty()) stop_private_bus(bus);
    return !bus.address.empty();
}

void stop_private_bus(PrivateBus& bus) {
    if (bus.pid > 0) {
        ::kill(bus.pid, SIGTERM);
        ::waitpid(bus.pid, nullptr, 0);
    }
    bus.pid = -1;
    bus.address.clear();
}

std::string on_bus(const PrivateBus& bus, const std::string& command, int* status, int seconds) {
    const std::string line = "DBUS_SESSION_BUS_ADDRESS='" + bus.address + "' timeout " + std::to_string(seconds) +
                             " " + command + " 2>/dev/null";
    std::string output;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    const int result = ::pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

bool wait_on_bus(const PrivateBus& bus, const std::string& command, const std::string& want, double seconds,
                 std::string* last) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string output;
    while (true) {
        output = on_bus(bus, command);
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
        if (output == want || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (last) *last = output;
    return output == want;
}
