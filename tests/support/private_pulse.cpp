#include "support/private_pulse.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Runs `argv` with `environment` and its output in `log` (or /dev/null).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& out_path, const std::string& log) {
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // A test that dies takes its server and recorder with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.empty() ? "/dev/null" : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close_range(3, ~0u, 0);
    ::execvpe(args[0], args.data(), env.data());
    ::_exit(127);
}

void end_process(pid_t& pid, int signal_number) {
    if (pid <= 0) return;
    ::kill(pid, signal_number);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
}

bool answers(const std::string& server) {
    const pid_t pid = spawn({"pactl", "--server=" + server, "info"}, {"PATH=/usr/bin:/bin"}, "", "");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

PrivatePulse::~PrivatePulse() {
    if (used_here_) {
        if (had_server_)
            ::setenv("PULSE_SERVER", old_server_.c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }
    end_process(pid, SIGTERM);
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

bool PrivatePulse::start(std::string& why) {
    if (!on_path("pulseaudio") || !on_path("pactl") || !on_path("parec")) {
        why = "pulseaudio, pactl or parec is not installed";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tunedek-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why = "no temporary folder";
        return false;
    }
    dir = pattern;
    const std::string socket = dir + "/native";
    server = "unix:" + socket;
    std::filesystem::create_directories(dir + "/runtime");
    std::filesystem::create_directories(dir + "/state");
    // Nothing of the machine's or the user's configuration: no default script, a home of its own.
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + dir, "XDG_CONFIG_HOME=" + dir, "XDG_RUNTIME_DIR=" + dir + "/runtime",
        "PULSE_RUNTIME_PATH=" + dir + "/runtime", "PULSE_STATE_PATH=" + dir + "/state"};
    // Without rewinds the monitor records all that is played: with them, it loses what the sink
    // had rendered ahead when a stream starts.
    const std::string sink =
        pipe_sink ? "module-pipe-sink sink_name=tunedek rate=44100 format=s16le channels=2 "
                    "use_system_clock_for_timing=yes file=" + fifo()
                  : "module-null-sink sink_name=tunedek rate=44100 format=s16le channels=2 norewinds=1";
    pid = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
                 "--realtime=no", "--high-priority=no", "--log-target=stderr", "-L", sink, "-L",
                 "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                environment, "", dir + "/log");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            std::ifstream log(dir + "/log");
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            why = "pulseaudio ended at start: " + text.substr(0, 400);
            return false;
        }
        if (::access(socket.c_str(), F_OK) == 0 && answers(server)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "pulseaudio did not answer within 15 s";
    return false;
}

void PrivatePulse::use_here() {
    if (!used_here_) {
        const char* old = std::getenv("PULSE_SERVER");
        had_server_ = old != nullptr;
        if (old) old_server_ = old;
        used_here_ = true;
    }
    ::setenv("PULSE_SERVER", server.c_str(), 1);
}

std::vector<std::string> PrivatePulse::environment() const { return {"PULSE_SERVER=" + server}; }

PrivatePulse::Recording PrivatePulse::record(const std::string& name) const {
    Recording recording;
    recording.path = dir + "/" + name;
    recording.pid = spawn({"parec", "--server=" + server, "--device=tunedek.monitor", "--format=s16le",
                           "--rate=44100", "--channels=2", "--raw", "--latency-msec=20"},
                          {"PATH=/usr/bin:/bin", "HOME=" + dir}, recording.path, dir + "/parec.log");
    return recording;
}

std::vector<int16_t> PrivatePulse::finish(Recording& recording) {
    end_process(recording.pid, SIGINT);
    std::ifstream in(recording.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 4 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                                                static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

namespace {
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TimedRecording::TimedRecording(const std::string& fifo) {
    fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    thread_ = std::thread([this] {
        std::vector<char> buffer(1 << 16);
        std::string partial;
        while (!quit_.load()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            const double at = steady_seconds();
            if (n <= 0) continue;
            partial.append(buffer.data(), static_cast<size_t>(n));
            const size_t whole = partial.size() / 4 * 4;
            std::lock_guard<std::mutex> hold(mutex_);
            for (size_t i = 0; i < whole; i += 2)
                samples_.push_back(static_cast<int16_t>(static_cast<uint16_t>(
                    static_cast<uint8_t>(partial[i]) | static_cast<uint8_t>(partial[i + 1]) << 8)));
            partial.erase(0, whole);
            reads_.push_back({at, static_cast<int64_t>(samples_.size() / 2)});
        }
    });
}

TimedRecording::~TimedRecording() {
    stop();
    if (fd_ >= 0) ::close(fd_);
}

void TimedRecording::stop() {
    quit_.store(true);
    if (thread_.joinable()) thread_.join();
}

std::vector<int16_t> TimedRecording::samples() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return samples_;
}

double TimedRecording::pair_heard_at(double at) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // Between two reads the sink hands its pairs over at the rate they are played.
    for (size_t k = 0; k < reads_.size(); ++k) {
        if (reads_[k].at < at) continue;
        if (k == 0) return -1;
        // A block handed over is played from then on, for as long as it lasts.
        const Read& block = reads_[k - 1];
        const int64_t block_start = k >= 2 ? reads_[k - 2].pairs : 0;
        const double run_on = (at - block.at) * 44100;
        return std::min(static_cast<double>(block_start) + run_on, static_cast<double>(block.pairs));
    }
    return reads_.empty() ? -1 : static_cast<double>(reads_.back().pairs);
}

std::vector<std::pair<int64_t, int64_t>> place_runs(const std::vector<int64_t>& places) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const int64_t p : places) {
        if (p < 0) continue;
        if (runs.empty() || p != runs.back().second + 1)
            runs.emplace_back(p, p);
        else
            runs.back().second = p;
    }
    return runs;
}

std::vector<int64_t> ramp_places(const std::vector<int16_t>& recorded, int base) {
    std::vector<int64_t> places(recorded.size() / 2, -1);
    for (size_t k = 0; k < places.size(); ++k) {
        const int frame = recorded[2 * k] - base;
        const int right = recorded[2 * k + 1] + 14700;
        if (frame < 0 || right < 0 || right % 50 != 0 || right / 50 >= 588) continue;
        places[k] = int64_t{frame} * 588 + right / 50;
    }
    return places;
}
