// How long a user waits for the first full screen: the program started in an 80x25 pseudo
// terminal, timed from the fork to the last byte of its first burst of output (the burst ends
// when nothing more comes for QUIET_SECONDS). Tunedek on its demo disc when its drive server
// must be started first and when one already runs, and cmus on an empty library (a private
// home and session bus, so it asks nothing), both with a private PulseAudio as their sound, in
// interleaved rounds; medians.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "support/private_pulse.hpp"

namespace {
constexpr int ROUNDS = 9;
constexpr double QUIET_SECONDS = 0.3;
constexpr double GIVE_UP_SECONDS = 5;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Seconds from the fork to the end of the first burst of output; -1 when nothing came.
double first_screen(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const double start = now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    double last = -1;
    while (now() - start < GIVE_UP_SECONDS) {
        pollfd p{master, POLLIN, 0};
        const double wait = last < 0 ? GIVE_UP_SECONDS : QUIET_SECONDS;
        if (::poll(&p, 1, static_cast<int>(wait * 1000)) <= 0) break;
        char buffer[65536];
        if (::read(master, buffer, sizeof buffer) <= 0) break;
        last = now() - start;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    return last;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void end_servers(const std::string& runtime) {
    for (const OurProcess& p : our_processes(runtime))
        if (p.server) ::kill(p.pid, SIGTERM);
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-start-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/library");
    std::filesystem::copy(TUNEDEK_DEMO_LIBRARY, dir + "/library", std::filesystem::copy_options::recursive);
    const bool have_cmus = std::system("command -v cmus >/dev/null 2>&1 && command -v dbus-daemon >/dev/null 2>&1") == 0;
    std::string bus_address;
    int bus_pid = -1;
    if (have_cmus) {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 "
                            "--address=unix:tmpdir=/tmp 2>/dev/null",
                            "r");
        char line[512];
        if (out && std::fgets(line, sizeof line, out)) bus_address = line;
        if (out && std::fgets(line, sizeof line, out)) bus_pid = std::atoi(line);
        if (out) ::pclose(out);
        while (!bus_address.empty() && bus_address.back() == '\n') bus_address.pop_back();
    }
    PrivatePulse pulse;
    std::string why;
    if (!pulse.start(why)) {
        std::printf("start_up: no private sound server (%s); nothing measured\n", why.c_str());
        return 0;
    }
    std::vector<double> cold, warm, cmus;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string runtime = dir + "/run" + std::to_string(round);
        std::filesystem::create_directories(runtime);
        const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime, "TUNEDEK=" + dir + "/library",
                                           "TUNEDEK_CDROM=demo", "TUNEDEK_AUDIO=pulse", "PULSE_SERVER=" + pulse.server, "TUNEDEK_LOOKUP=off",
                                           "TUNEDEK_MPRIS=off", "TUNEDEK_DRIVE_IDLE=5", "TERM=xterm-256color"};
        cold.push_back(first_screen({TUNEDEK_BINARY}, env));
        warm.push_back(first_screen({TUNEDEK_BINARY}, env));
        end_servers(runtime);
        if (have_cmus) {
            const std::string home = dir + "/cmus" + std::to_string(round);
            std::filesystem::create_directories(home);
            cmus.push_back(first_screen({"cmus"}, {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                                   "XDG_RUNTIME_DIR=" + home, "DBUS_SESSION_BUS_ADDRESS=" + bus_address,
                                                   "PULSE_SERVER=" + pulse.server,
                                                   // Its JACK output would try to start a JACK server and stop to say it failed.
                                                   "JACK_NO_START_SERVER=1", "TERM=xterm-256color"}));
        }
    }
    if (bus_pid > 0) ::kill(bus_pid, SIGTERM);
    std::printf("start-up to the first full screen, %d interleaved rounds, medians: from the fork to the last byte "
                "of the first burst of output (%.0f ms of quiet ends it) in an 80x25 pseudo terminal\n",
                ROUNDS, QUIET_SECONDS * 1000);
    const double c = median(cmus);
    auto line = [&](const char* what, const std::vector<double>& v) {
        std::printf("  %-46s %6.1f ms", what, median(v) * 1000);
        if (c > 0) std::printf("   %.2f x cmus (target <= 0.5)", median(v) / c);
        std::printf("\n");
    };
    line("Tunedek, its drive server started first:", cold);
    line("Tunedek, its drive server already running:", warm);
    if (c > 0)
        std::printf("  %-46s %6.1f ms\n", "cmus, an empty library:", c * 1000);
    else
        std::printf("  cmus: not installed\n");
    std::filesystem::remove_all(dir);
    return 0;
}
