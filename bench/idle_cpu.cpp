// How much the player costs while it sits on a stopped disc: CPU seconds per second of the
// player and the drive server together, and bytes per second written to the terminal.
// Runs the real binary for 30 seconds in a tmux terminal.
#include <dirent.h>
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

namespace {
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stod(f);
        if (i == 15) {
            stime = std::stod(f);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Processes whose environment holds our private runtime directory: the player and its server.
std::vector<int> our_processes(const std::string& marker) {
    std::vector<int> pids;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string cmdline = read_all("/proc/" + std::to_string(pid) + "/cmdline");
        if (cmdline.find("tunedek") == std::string::npos || cmdline.find("tmux") != std::string::npos) continue;
        if (read_all("/proc/" + std::to_string(pid) + "/environ").find(marker) != std::string::npos) pids.push_back(pid);
    }
    if (proc) ::closedir(proc);
    return pids;
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::create_directories(dir + "/library");
    std::ofstream(dir + "/disc.disc") << "00:02:00\n05:00:00\n10:00:00\nleadout 15:00:00\n";
    const std::string socket = "tunedek-bench";
    const std::string env = "env XDG_RUNTIME_DIR=" + dir + "/run TUNEDEK=" + dir + "/library TUNEDEK_CDROM=" + dir +
                            "/disc.disc TUNEDEK_AUDIO=null TUNEDEK_DRIVE_IDLE=3 TERM=xterm-256color";
    std::system(("tmux -L " + socket + " -f /dev/null new-session -d -s b -x 80 -y 25 '" + env + " " + TUNEDEK_BINARY +
                 "'").c_str());
    std::system(("tmux -L " + socket + " set-option -g status off").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not what is measured
    std::system(("tmux -L " + socket + " pipe-pane -o -t b 'cat > " + dir + "/output'").c_str());
    const auto pids = our_processes(dir + "/run");
    double before = 0;
    for (int pid : pids) before += cpu_seconds(pid);
    const double seconds = 30;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double after = 0;
    for (int pid : pids) after += cpu_seconds(pid);
    std::system(("tmux -L " + socket + " pipe-pane -t b").c_str());
    const auto bytes = std::filesystem::file_size(dir + "/output");
    std::system(("tmux -L " + socket + " send-keys -t b M-x; sleep 1; tmux -L " + socket + " kill-server").c_str());
    std::printf("processes measured: %zu\n", pids.size());
    std::printf("cpu: %.4f CPU s/s (target < 0.005)\n", (after - before) / seconds);
    std::printf("terminal: %.1f bytes/s (target < 200)\n", static_cast<double>(bytes) / seconds);
    std::filesystem::remove_all(dir);
    return 0;
}
