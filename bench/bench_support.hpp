#pragma once
// What the benchmarks that run the real player share: the CPU time and wake-ups of a process,
// finding the player and its drive server by the private runtime folder in their environment,
// and tmux sockets no other run shares.
#include <dirent.h>
#include <fcntl.h>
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

// Seconds a process's threads have run, from the scheduler's own nanosecond count (the
// clock-tick figures of /proc/PID/stat are too coarse for a player that costs a few
// milliseconds a second).
inline double cpu_seconds(int pid) {
    double total = 0;
    DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    while (dirent* e = tasks ? ::readdir(tasks) : nullptr) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + e->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns) total += ns / 1e9;
    }
    if (tasks) ::closedir(tasks);
    return total;
}

// Times the threads of a process were switched out: each sleep that ended counts once.
inline double context_switches(int pid) {
    double total = 0;
    DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    while (dirent* e = tasks ? ::readdir(tasks) : nullptr) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + e->d_name + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stod(line.substr(line.find(':') + 1));
        }
    }
    if (tasks) ::closedir(tasks);
    return total;
}

// Runs `argv` with its standard streams on /dev/null and `environment` ("NAME=value") added to
// ours; its pid, or -1.
inline int spawn_quiet(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// A tmux socket name for this run alone.
inline std::string unique_socket(const std::string& name) { return name + "-" + std::to_string(::getpid()); }

struct OurProcess {
    int pid = 0;
    bool server = false;
};

// Processes whose environment holds `marker` (a private folder) and whose command line names
// `program` (but not tmux): for "tunedek", the player and its server.
inline std::vector<OurProcess> our_processes(const std::string& marker, const std::string& program = "tunedek") {
    std::vector<OurProcess> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string cmdline = read_all("/proc/" + std::to_string(pid) + "/cmdline");
        if (cmdline.find(program) == std::string::npos || cmdline.find("tmux") != std::string::npos) continue;
        if (read_all("/proc/" + std::to_string(pid) + "/environ").find(marker) == std::string::npos) continue;
        found.push_back(OurProcess{pid, cmdline.find("--drive-server") != std::string::npos});
    }
    if (proc) ::closedir(proc);
    return found;
}
