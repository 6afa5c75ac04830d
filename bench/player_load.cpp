// How much the player costs: CPU seconds per second of the player and the drive server
// together, bytes per second written to the terminal and bytes per changed cell, first on a
// stopped disc, then playing in the PlayList view. Runs the real binary for 30 seconds each
// in a tmux terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.hpp"

namespace {
// Cells drawn in a stream of terminal output: every glyph outside an escape sequence.
size_t glyphs_in(const std::string& bytes) {
    size_t glyphs = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            ++i;
            if (i < bytes.size() && bytes[i] == '[') {
                ++i;
                while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) < 0x40 || bytes[i] == '?')) ++i;
            }
            ++i;
            continue;
        }
        if (b < 0x20) {
            ++i;
            continue;
        }
        ++glyphs;
        i += b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    }
    return glyphs;
}

struct Figures {
    double cpu = 0;
    double bytes = 0;
    double per_cell = 0;
    size_t processes = 0;
};

Figures measure(const std::string& dir, const std::string& socket, const std::string& name, double seconds) {
    const std::string log = dir + "/" + name + ".out";
    std::system(("tmux -L " + socket + " pipe-pane -o -t b 'cat > " + log + "'").c_str());
    const auto processes = our_processes(dir + "/run");
    double before = 0;
    for (const auto& process : processes) before += cpu_seconds(process.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double after = 0;
    for (const auto& process : processes) after += cpu_seconds(process.pid);
    std::system(("tmux -L " + socket + " pipe-pane -t b").c_str());
    const std::string output = read_all(log);
    const size_t cells = glyphs_in(output);
    return Figures{(after - before) / seconds, static_cast<double>(output.size()) / seconds,
                   cells ? static_cast<double>(output.size()) / static_cast<double>(cells) : 0, processes.size()};
}

void report(const char* what, const Figures& f, double cpu_target, double bytes_target) {
    std::printf("%s (%zu processes):\n", what, f.processes);
    std::printf("  cpu: %.4f CPU s/s (target < %g)\n", f.cpu, cpu_target);
    std::printf("  terminal: %.1f bytes/s (target < %g), %.1f bytes per changed cell\n", f.bytes, bytes_target,
                f.per_cell);
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::create_directories(dir + "/library");
    std::ofstream(dir + "/disc.disc") << "00:02:00\n05:00:00\n10:00:00\nleadout 15:00:00\n";
    const std::string socket = unique_socket("tunedek-bench");
    const std::string env = "env XDG_RUNTIME_DIR=" + dir + "/run TUNEDEK=" + dir + "/library TUNEDEK_CDROM=" + dir +
                            "/disc.disc TUNEDEK_AUDIO=null TUNEDEK_DRIVE_IDLE=3 TERM=xterm-256color";
    std::system(("tmux -L " + socket + " -f /dev/null new-session -d -s b -x 80 -y 25 '" + env + " " + TUNEDEK_BINARY +
                 "'").c_str());
    std::system(("tmux -L " + socket + " set-option -g status off").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not what is measured
    const double seconds = 30;
    const Figures stopped = measure(dir, socket, "stopped", seconds);
    std::system(("tmux -L " + socket + " send-keys -t b p").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Figures playing = measure(dir, socket, "playing", seconds);
    std::system(("tmux -L " + socket + " send-keys -t b s M-x; sleep 1; tmux -L " + socket + " kill-server").c_str());
    report("stopped disc", stopped, 0.005, 200);
    report("playing, PlayList view", playing, 0.01, 2000);
    std::printf("  (target for playing: under 15 bytes per changed cell)\n");
    std::filesystem::remove_all(dir);
    return 0;
}
