#pragma once
// What the benchmarks that run the real player share: the CPU time of a process, and finding
// the player and its drive server by the private runtime folder in their environment.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// User and system seconds a process has used.
inline double cpu_seconds(int pid) {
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

struct OurProcess {
    int pid = 0;
    bool server = false;
};

// Processes whose environment holds `marker` (the private runtime folder): the player and its server.
inline std::vector<OurProcess> our_processes(const std::string& marker) {
    std::vector<OurProcess> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string cmdline = read_all("/proc/" + std::to_string(pid) + "/cmdline");
        if (cmdline.find("tunedek") == std::string::npos || cmdline.find("tmux") != std::string::npos) continue;
        if (read_all("/proc/" + std::to_string(pid) + "/environ").find(marker) == std::string::npos) continue;
        found.push_back(OurProcess{pid, cmdline.find("--drive-server") != std::string::npos});
    }
    if (proc) ::closedir(proc);
    return found;
}
