// What the desktop's remote control costs while nothing happens: CPU seconds per second of the
// player and its drive server together, with the drives on a private session bus (a listener
// following the status, as a panel widget does) and with TUNEDEK_MPRIS=off, in interleaved
// rounds: a stopped disc, a playing disc, and the server alone playing after the player ended.
// The wake-ups (threads switched out) show a cost too small for the CPU's clock ticks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"

namespace {
struct Bus {
    int pid = -1;
    std::string address;
};

// dbus-daemon forks itself and prints where it listens and its pid.
Bus start_bus() {
    Bus bus;
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 "
                        "--address=unix:tmpdir=/tmp 2>/dev/null",
                        "r");
    if (!out) return bus;
    char line[512];
    if (std::fgets(line, sizeof line, out)) bus.address = line;
    if (std::fgets(line, sizeof line, out)) bus.pid = std::atoi(line);
    ::pclose(out);
    while (!bus.address.empty() && bus.address.back() == '\n') bus.address.pop_back();
    return bus;
}

double cpu_of(const std::vector<OurProcess>& processes) {
    double total = 0;
    for (const OurProcess& process : processes) total += cpu_seconds(process.pid);
    return total;
}

// The times the player's and the server's threads were switched out: finer than CPU ticks.
double wakeups(const std::vector<OurProcess>& processes) {
    double total = 0;
    for (const OurProcess& process : processes) total += context_switches(process.pid);
    return total;
}

struct Figure {
    double cpu = 0;      // CPU s/s, player and server
    double wakeups = 0;  // per second
};

Figure measure(const std::string& marker, double seconds) {
    const auto processes = our_processes(marker);
    const double cpu = cpu_of(processes), woken = wakeups(processes);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return Figure{(cpu_of(processes) - cpu) / seconds, (wakeups(processes) - woken) / seconds};
}

struct Round {
    Figure stopped, playing, server_alone;
    bool on_bus = false;
};

void sh(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

Round run_round(const Bus& bus, bool mpris, double seconds) {
    char pattern[] = "/tmp/tunedek-mpris-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::create_directories(dir + "/library");
    std::ofstream(dir + "/disc.disc") << "00:02:00\n05:00:00\n10:00:00\nleadout 15:00:00\n";
    const std::string socket = unique_socket("tunedek-mpris-bench");
    const std::string on_bus = "DBUS_SESSION_BUS_ADDRESS='" + bus.address + "' ";
    const std::string env = "env " + on_bus + "XDG_RUNTIME_DIR=" + dir + "/run TUNEDEK=" + dir +
                            "/library TUNEDEK_CDROM=" + dir + "/disc.disc TUNEDEK_AUDIO=null TUNEDEK_DRIVE_IDLE=3 " +
                            "TUNEDEK_MPRIS=" + (mpris ? "on" : "off") + " TERM=xterm-256color";
    sh("tmux -L " + socket + " -f /dev/null new-session -d -s b -x 80 -y 25 \"" + env + " " + TUNEDEK_BINARY + "\"");
    sh("tmux -L " + socket + " set-option -g status off");
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not what is measured
    Round round;
    round.on_bus = std::system((on_bus + "playerctl -l 2>/dev/null | grep -qx tunedek").c_str()) == 0;
    // A panel widget follows the status; it is started after the check above, which it would end.
    const std::string follow = on_bus + "exec playerctl -p tunedek --follow status >/dev/null 2>&1";
    const int follower = ::fork();
    if (follower == 0) {
        ::execl("/bin/sh", "sh", "-c", follow.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string marker = dir + "/run";
    round.stopped = measure(marker, seconds);
    sh("tmux -L " + socket + " send-keys -t b p");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    round.playing = measure(marker, seconds);
    sh("tmux -L " + socket + " send-keys -t b M-x");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    round.server_alone = measure(marker, seconds);
    // The player has ended, and its terminal with it.
    [[maybe_unused]] const int ended = std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
    for (const OurProcess& process : our_processes(marker)) ::kill(process.pid, SIGTERM);
    if (follower > 0) {
        ::kill(follower, SIGTERM);
        ::waitpid(follower, nullptr, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::remove_all(dir);
    return round;
}
}  // namespace

int main() {
    const Bus bus = start_bus();
    if (bus.address.empty() || bus.pid <= 0) {
        std::printf("mpris idle: no dbus-daemon to measure on\n");
        return 0;
    }
    const int rounds = 3;
    const double seconds = 10;
    Round on{}, off{};
    bool always_on_bus = true, never_on_bus = true;
    for (int r = 0; r < rounds; ++r) {
        // Interleaved, so that the machine's other load falls on both alike.
        for (bool mpris : {r % 2 == 0, r % 2 != 0}) {
            const Round got = run_round(bus, mpris, seconds);
            Round& sum = mpris ? on : off;
            for (auto part : {&Round::stopped, &Round::playing, &Round::server_alone}) {
                (sum.*part).cpu += (got.*part).cpu / rounds;
                (sum.*part).wakeups += (got.*part).wakeups / rounds;
            }
            if (mpris) always_on_bus = always_on_bus && got.on_bus;
            else never_on_bus = never_on_bus && !got.on_bus;
        }
    }
    ::kill(bus.pid, SIGTERM);
    std::printf("MPRIS idle, mean of %d interleaved rounds of %g s each (CPU s/s of the player and its drive\n"
                "server together, and their wake-ups per second):\n",
                rounds, seconds);
    std::printf("  %-24s %12s %12s %12s %12s\n", "", "CPU on", "CPU off", "wake-ups on", "wake-ups off");
    const std::pair<const char*, Figure Round::*> rows[] = {
        {"stopped disc", &Round::stopped}, {"playing", &Round::playing}, {"server alone, playing", &Round::server_alone}};
    for (const auto& [name, part] : rows)
        std::printf("  %-24s %12.4f %12.4f %12.1f %12.1f\n", name, (on.*part).cpu, (off.*part).cpu, (on.*part).wakeups,
                    (off.*part).wakeups);
    std::printf("  on the bus when on: %s; off it when off: %s\n", always_on_bus ? "yes" : "NO",
                never_on_bus ? "yes" : "NO");
    return 0;
}
