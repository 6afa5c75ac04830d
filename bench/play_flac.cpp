// What playing a FLAC rip costs: the real player in a tmux terminal plays a 60-second rip through
// the paced null sink while the CPU of the player and of its drive server is measured for 30
// seconds; mpv plays the same file the same way for comparison when it is installed. Then, in
// this process, how far the drive's reported position is from the audio the sink has taken in.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.hpp"
#include "cdrom/requests.hpp"
#include "platform/audio/audio_sink.hpp"
#include "platform/drives/demo_disc.hpp"
#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/local_drives.hpp"

namespace {
constexpr double MEASURE_SECONDS = 30;
constexpr int32_t RIP_FRAMES = 60 * 75;

// A minute of the demo disc's music as a FLAC rip with a two-track sheet.
void make_rip(const std::string& dir) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open((dir + "/rip.flac").c_str(), SFM_WRITE, &info);
    if (!sound) {
        std::fprintf(stderr, "cannot write the rip: %s\n", sf_strerror(nullptr));
        std::exit(1);
    }
    std::vector<int16_t> block(75 * 588 * 2);
    for (int32_t frame = 0; frame < RIP_FRAMES; frame += 75) {
        demo_render(150 + frame, 75, block.data());
        sf_writef_short(sound, block.data(), 75 * 588);
    }
    sf_close(sound);
    std::ofstream(dir + "/rip.cue") << "FILE \"rip.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    INDEX 01 00:30:00\n";
}

// The drive as the server's page shows it.
bool read_published_drive(const std::string& runtime, const std::string& cdrom, DriveState& state) {
    const DriveServerAddress address =
        drive_server_address(runtime + "/tunedek", drive_config_name(drive_config_key(cdrom.c_str(), "null", "/")));
    const int fd = ::open(address.state_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool got = false;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        void* base = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (base != MAP_FAILED) {
            const DrivePage page{static_cast<uint8_t*>(base), static_cast<size_t>(info.st_size)};
            got = drive_page_read_slot(page, 0, state);
            ::munmap(base, page.size);
        }
    }
    ::close(fd);
    return got;
}

struct PlayerFigures {
    double player = 0, server = 0;
    bool found_player = false, found_server = false;
    bool playing = false;
    double position_seconds = 0;
};

PlayerFigures measure_player(const std::string& dir) {
    const std::string socket = unique_socket("tunedek-bench-flac");
    const std::string cdrom = dir + "/rip.cue";
    const std::string env = "env XDG_RUNTIME_DIR=" + dir + "/run TUNEDEK=" + dir + "/library TUNEDEK_CDROM=" + cdrom +
                            " TUNEDEK_AUDIO=null TUNEDEK_DRIVE_IDLE=3 TERM=xterm-256color";
    std::system(
        ("tmux -L " + socket + " -f /dev/null new-session -d -s b -x 80 -y 25 '" + env + " " + TUNEDEK_BINARY + "'")
            .c_str());
    std::system(("tmux -L " + socket + " set-option -g status off").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not what is measured
    std::system(("tmux -L " + socket + " send-keys -t b p").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto processes = our_processes(dir + "/run");
    PlayerFigures figures;
    std::vector<double> before;
    for (const OurProcess& p : processes) before.push_back(cpu_seconds(p.pid));
    std::this_thread::sleep_for(std::chrono::duration<double>(MEASURE_SECONDS));
    for (size_t i = 0; i < processes.size(); ++i) {
        const double used = (cpu_seconds(processes[i].pid) - before[i]) / MEASURE_SECONDS;
        (processes[i].server ? figures.server : figures.player) += used;
        (processes[i].server ? figures.found_server : figures.found_player) = true;
    }
    DriveState drive;
    if (read_published_drive(dir + "/run", cdrom, drive)) {
        const double now = monotonic_seconds();
        figures.playing = drive_transport(drive, now) == TRANSPORT_PLAYING;
        figures.position_seconds = drive_position(drive, now) / 75.0;
    }
    std::system(("tmux -L " + socket + " send-keys -t b s M-x; sleep 1; tmux -L " + socket + " kill-server 2>/dev/null")
                    .c_str());
    // The server would leave by itself once idle; this one is ours, so it goes now.
    for (const OurProcess& p : processes) {
        if (p.server) ::kill(p.pid, SIGTERM);
    }
    return figures;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// mpv playing the same file to its own paced null output, measured the same way; -1 without mpv.
double measure_mpv(const std::string& file) {
    if (!on_path("mpv")) return -1;
    const pid_t pid = spawn_quiet({"mpv", "--ao=null", "--no-video", "--really-quiet", "--no-config", file});
    if (pid < 0) return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(MEASURE_SECONDS));
    const double used = (cpu_seconds(pid) - before) / MEASURE_SECONDS;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return used;
}

// A sink in front of another that counts what it was given, so that what has been heard can be
// read from another thread.
class CountingSink final : public AudioSink {
public:
    explicit CountingSink(std::unique_ptr<AudioSink> inner) : inner_(std::move(inner)) {}
    int64_t write(const int16_t* stereo, int64_t count) override {
        std::lock_guard<std::mutex> hold(mutex_);
        const int64_t taken = inner_->write(stereo, count);
        if (taken > 0) given_ += taken;
        return taken;
    }
    int64_t delay() override {
        std::lock_guard<std::mutex> hold(mutex_);
        return inner_->delay();
    }
    int64_t drop() override {
        std::lock_guard<std::mutex> hold(mutex_);
        const int64_t unheard = inner_->drop();
        given_ -= unheard;
        return unheard;
    }
    int64_t rewind(int64_t pairs) override {
        std::lock_guard<std::mutex> hold(mutex_);
        const int64_t back = inner_->rewind(pairs);
        given_ -= back;
        return back;
    }
    bool wait(SinkWakeup& wake, bool for_room, double seconds) override {
        return inner_->wait(wake, for_room, seconds);
    }
    double buffer_seconds() const override { return inner_->buffer_seconds(); }
    // Pairs heard so far.
    int64_t heard() {
        std::lock_guard<std::mutex> hold(mutex_);
        return given_ - inner_->delay();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<AudioSink> inner_;
    int64_t given_ = 0;
};

// What a thread that only wakes 50 times a second costs on this machine: the floor under any
// player that keeps its position fresh every 20 ms.
double bare_wakeups_cost() {
    double used = 0;
    std::thread waker([&] {
        for (int i = 0; i < 250; ++i) ::poll(nullptr, 0, 20);
        rusage own{};
        ::getrusage(RUSAGE_THREAD, &own);
        used = static_cast<double>(own.ru_utime.tv_sec + own.ru_stime.tv_sec) +
               static_cast<double>(own.ru_utime.tv_usec + own.ru_stime.tv_usec) / 1e6;
    });
    waker.join();
    return used / 5;
}

struct PositionFigures {
    double mean = 0, worst = 0;  // frames
    int samples = 0;
};

// Plays the rip in this process through a paced null sink and compares, at moments spread over
// a few seconds, the drive's position with the audio the sink has taken in.
PositionFigures measure_position(const std::string& dir) {
    SystemClock clock;
    auto sink = std::make_shared<CountingSink>(make_null_sink(clock));
    DriveAudioSetup audio;
    audio.open_sink = [sink](size_t) -> std::shared_ptr<AudioSink> { return sink; };
    LocalDrives drives({DriveEntry{DRIVE_CUE_SHEET, dir + "/rip.cue"}}, clock, audio);
    cd_play(drives, 3, 0, RIP_FRAMES);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_us(1000, 9000);
    PositionFigures figures;
    double total = 0;
    const double until = clock.now() + 5;
    while (clock.now() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        const double heard = static_cast<double>(sink->heard()) / 588.0;
        const int32_t reported = drive_position(drives.drive_snapshot(0), clock.now());
        // The position is the frame under the head: the one whose sound is being heard.
        const double error = std::fabs(reported - std::floor(heard));
        total += error;
        figures.worst = std::max(figures.worst, error);
        ++figures.samples;
    }
    figures.mean = figures.samples ? total / figures.samples : 0;
    cd_stop(drives, 3);
    return figures;
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-flac-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::create_directories(dir + "/library");
    make_rip(dir);

    const PlayerFigures player = measure_player(dir);
    std::printf("playing a 60 s FLAC rip through the null sink, %.0f s:\n", MEASURE_SECONDS);
    std::printf("  player: %.4f CPU s/s%s\n", player.player, player.found_player ? "" : " (not found)");
    std::printf("  drive server: %.4f CPU s/s%s\n", player.server, player.found_server ? "" : " (not found)");
    const double ours = player.player + player.server;
    std::printf("  together: %.4f CPU s/s (target < 0.01)\n", ours);
    std::printf("  drive at the end: %s at %.1f s\n", player.playing ? "playing" : "NOT playing",
                player.position_seconds);
    const double mpv = measure_mpv(dir + "/rip.flac");
    if (mpv >= 0)
        std::printf("  mpv --ao=null on the same file: %.4f CPU s/s (ours / mpv: %.2f)\n", mpv,
                    mpv > 0 ? ours / mpv : 0.0);
    else
        std::printf("  mpv: not installed, no comparison\n");

    std::printf("  for scale: a thread that only wakes 50 times a second costs %.4f CPU s/s here\n",
                bare_wakeups_cost());

    const PositionFigures position = measure_position(dir);
    std::printf("position against the audio heard (null sink, %d samples over 5 s):\n", position.samples);
    std::printf("  mean error %.3f frames, worst %.0f frames (%.1f ms)\n", position.mean, position.worst,
                position.worst * 1000 / 75);
    std::filesystem::remove_all(dir);
    return 0;
}
