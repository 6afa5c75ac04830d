// What playing costs on the path a desktop user has: the same 3-minute FLAC rip through a
// private PulseAudio with a null sink (started here, nothing of the machine's configuration),
// played by Tunedek (the player in tmux 80x25 and its drive server; natively, and through ALSA's
// plug-in for the sound server), by cmus (its PulseAudio output) and by mpv (--ao=pulse), in
// interleaved rounds. For each: the program's CPU, the sound server's CPU during its run and the
// program's wake-ups, as medians over the rounds; the ratios come last. Then the stopped player
// for 30 s, and what resampling a 96 kHz / 24-bit rip of the same music costs while it plays.
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <soxr.h>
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
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.hpp"
#include "platform/drives/demo_disc.hpp"
#include "support/private_pulse.hpp"

namespace {
constexpr double MEASURE_SECONDS = 20;
constexpr double STOPPED_SECONDS = 30;
// Each program plays this long before it is measured: cmus reads and caches the file, mpv
// fills its buffers, and the first seconds of each cost more than the rest of the play.
constexpr double SETTLE_SECONDS = 5;
// A figure whose two halves differ by more than this is not a steady state, and says so.
constexpr double STEADY_SPREAD = 0.25;
constexpr int ROUNDS = 4;
constexpr int32_t RIP_FRAMES = 3 * 60 * 75;

void sleep_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int run(const std::string& command) { return std::system(command.c_str()); }

// Three minutes of the demo disc's music as a FLAC rip with a two-track sheet; and the same at
// 96 kHz / 24 bits, made with libsoxr's own best quality.
void make_rips(const std::string& dir) {
    std::vector<int16_t> music(static_cast<size_t>(RIP_FRAMES) * 588 * 2);
    for (int32_t frame = 0; frame < RIP_FRAMES; frame += 75)
        demo_render(150 + frame, std::min(75, RIP_FRAMES - frame), music.data() + static_cast<size_t>(frame) * 588 * 2);
    auto write = [&](const std::string& name, int rate, int format, const void* data, sf_count_t pairs, bool floats) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = format;
        SNDFILE* sound = sf_open((dir + "/" + name).c_str(), SFM_WRITE, &info);
        if (!sound) {
            std::fprintf(stderr, "cannot write %s: %s\n", name.c_str(), sf_strerror(nullptr));
            std::exit(1);
        }
        if (floats)
            sf_writef_float(sound, static_cast<const float*>(data), pairs);
        else
            sf_writef_short(sound, static_cast<const int16_t*>(data), pairs);
        sf_close(sound);
    };
    const auto pairs = static_cast<sf_count_t>(music.size() / 2);
    write("rip.flac", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, music.data(), pairs, false);
    std::vector<float> source(music.size()), high(static_cast<size_t>(pairs) * 96000 / 44100 * 2 + 64);
    for (size_t i = 0; i < music.size(); ++i) source[i] = music[i] / 32768.0f;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    size_t done = 0;
    soxr_oneshot(44100, 96000, 2, source.data(), static_cast<size_t>(pairs), nullptr, high.data(), high.size() / 2,
                 &done, nullptr, &quality, nullptr);
    write("rip96.flac", 96000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, high.data(), static_cast<sf_count_t>(done), true);
    const char* sheet = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 01:30:00\n";
    std::ofstream(dir + "/rip.cue") << "FILE \"rip.flac\" WAVE\n" << sheet;
    std::ofstream(dir + "/rip96.cue") << "FILE \"rip96.flac\" WAVE\n" << sheet;
}

struct Figures {
    double cpu = 0;      // the program's own (player and drive server together for Tunedek)
    double server = 0;   // the sound server's, in the same seconds
    double wakeups = 0;  // the program's threads' switches per second
    std::map<std::string, double> parts;  // Tunedek: "player", "drive server"
    bool ok = false;
    std::string note;
};

// Measures `pids` (and the sound server) for `seconds`, in two halves: a program whose halves
// differ by more than STEADY_SPREAD was not in its steady state, and the round says so.
Figures measure(const std::vector<std::pair<std::string, int>>& pids, int sound_server, double seconds) {
    Figures f;
    auto total = [&] {
        double cpu = 0;
        for (const auto& [name, pid] : pids) cpu += cpu_seconds(pid);
        return cpu;
    };
    std::vector<double> cpu, switches;
    for (const auto& [name, pid] : pids) {
        cpu.push_back(cpu_seconds(pid));
        switches.push_back(context_switches(pid));
    }
    const double server_before = cpu_seconds(sound_server);
    const double start = total();
    sleep_for(seconds / 2);
    const double middle = total();
    sleep_for(seconds / 2);
    for (size_t i = 0; i < pids.size(); ++i) {
        const double used = (cpu_seconds(pids[i].second) - cpu[i]) / seconds;
        f.cpu += used;
        f.parts[pids[i].first] += used;
        f.wakeups += (context_switches(pids[i].second) - switches[i]) / seconds;
    }
    f.server = (cpu_seconds(sound_server) - server_before) / seconds;
    const double first = middle - start, second = total() - middle;
    if (std::max(first, second) > 0 && std::abs(first - second) / std::max(first, second) > STEADY_SPREAD) {
        char note[96];
        std::snprintf(note, sizeof note, "was not steady: %.4f then %.4f CPU s/s", first / (seconds / 2),
                      second / (seconds / 2));
        f.note = note;
    }
    f.ok = !pids.empty();
    return f;
}

struct Bench {
    std::string dir;
    PrivatePulse pulse;
    int runs = 0;

    std::string fresh_dir(const std::string& name) {
        const std::string d = dir + "/" + name + "-" + std::to_string(++runs);
        std::filesystem::create_directories(d + "/run");
        std::filesystem::create_directories(d + "/library");
        return d;
    }

    // Tunedek on `cue` through `audio`; playing unless `stopped`.
    Figures tunedek(const std::string& cue, const std::string& audio, bool stopped = false) {
        const std::string d = fresh_dir("tunedek");
        const std::string socket = unique_socket("tunedek-peers") + "-" + std::to_string(runs);
        const std::string env = "env XDG_RUNTIME_DIR=" + d + "/run TUNEDEK=" + d + "/library TUNEDEK_CDROM=" + cue +
                                " TUNEDEK_AUDIO=" + audio + " PULSE_SERVER=" + pulse.server +
                                " TUNEDEK_DRIVE_IDLE=3 TERM=xterm-256color";
        run("tmux -L " + socket + " -f /dev/null new-session -d -s b -x 80 -y 25 " +
            shell_quote(env + " " + TUNEDEK_BINARY));
        run("tmux -L " + socket + " set-option -g status off");
        sleep_for(2);  // start-up is not what is measured
        if (!stopped) run("tmux -L " + socket + " send-keys -t b p");
        sleep_for(stopped ? 3 : SETTLE_SECONDS);
        std::vector<std::pair<std::string, int>> pids;
        for (const OurProcess& p : our_processes(d + "/run")) pids.emplace_back(p.server ? "drive server" : "player", p.pid);
        Figures f = measure(pids, pulse.pid, stopped ? STOPPED_SECONDS : MEASURE_SECONDS);
        const std::string screen_file = d + "/screen.txt";
        run("tmux -L " + socket + " capture-pane -p -t b > " + screen_file);
        const bool playing = read_all(screen_file).find("PLAYING") != std::string::npos;
        if (playing == stopped) {
            f.ok = false;
            f.note = stopped ? "was playing" : "was not playing";
        }
        run("tmux -L " + socket + " send-keys -t b s M-x; sleep 1; tmux -L " + socket + " kill-server 2>/dev/null");
        for (const auto& [name, pid] : pids)
            if (name == "drive server") ::kill(pid, SIGTERM);
        return f;
    }

    Figures cmus(const std::string& file) {
        const std::string d = fresh_dir("cmus");
        const std::string socket = unique_socket("tunedek-peers-cmus") + "-" + std::to_string(runs);
        const std::string control = d + "/run/cmus-socket";
        // A home of its own, so no one's settings or library count.
        const std::string env = "env HOME=" + d + " XDG_CONFIG_HOME=" + d + "/config XDG_RUNTIME_DIR=" + d +
                                "/run PULSE_SERVER=" + pulse.server + " TERM=xterm-256color";
        run("tmux -L " + socket + " -f /dev/null new-session -d -s c -x 80 -y 25 " +
            shell_quote(env + " cmus --listen " + control));
        run("tmux -L " + socket + " set-option -g status off");
        for (int look = 0; look < 100 && ::access(control.c_str(), F_OK) != 0; ++look) sleep_for(0.1);
        // Without a session bus cmus says it cannot offer MPRIS and waits for Enter.
        sleep_for(1);
        run("tmux -L " + socket + " send-keys -t c Enter");
        sleep_for(0.5);
        const std::string remote = "timeout 10 cmus-remote --server " + control;
        run(remote + " -C 'set output_plugin=pulse' && " + remote + " -f " + file);
        sleep_for(SETTLE_SECONDS);
        std::vector<std::pair<std::string, int>> pids;
        for (const OurProcess& p : our_processes(d + "/run", "cmus")) pids.emplace_back("cmus", p.pid);
        Figures f = measure(pids, pulse.pid, MEASURE_SECONDS);
        const std::string status = d + "/status.txt";
        run(remote + " -Q > " + status + " 2>/dev/null");
        const std::string said = read_all(status);
        if (said.find("status playing") == std::string::npos) {
            f.ok = false;
            f.note = "was not playing";
        }
        // The output it really played through, as the sound server sees it: a plug-in that
        // cannot be opened leaves cmus on another, or silent.
        const std::string streams = d + "/streams.txt";
        run("env PULSE_SERVER=" + pulse.server + " pactl list sink-inputs > " + streams + " 2>/dev/null");
        if (read_all(streams).find("application.process.binary = \"cmus\"") == std::string::npos) {
            f.ok = false;
            f.note = "was not a stream of the sound server";
        }
        run(remote + " -C quit 2>/dev/null; sleep 1; tmux -L " + socket + " kill-server 2>/dev/null");
        return f;
    }

    Figures mpv(const std::string& file) {
        const pid_t pid = spawn_quiet({"mpv", "--ao=pulse", "--no-video", "--no-config", "--no-terminal", file},
                                      pulse.environment());
        sleep_for(SETTLE_SECONDS);
        Figures f = measure({{"mpv", pid}}, pulse.pid, MEASURE_SECONDS);
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != 0) {
            f.ok = false;
            f.note = "had ended";
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        return f;
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row {
    std::string what;
    std::vector<Figures> rounds;
    double cpu() const { return median(pick(&Figures::cpu)); }
    double server() const { return median(pick(&Figures::server)); }
    double wakeups() const { return median(pick(&Figures::wakeups)); }
    double both() const {
        std::vector<double> sums;
        for (const Figures& f : rounds) sums.push_back(f.cpu + f.server);
        return median(sums);
    }
    double part(const std::string& name) const {
        std::vector<double> v;
        for (const Figures& f : rounds) v.push_back(f.parts.count(name) ? f.parts.at(name) : 0);
        return median(v);
    }
    std::vector<double> pick(double Figures::*field) const {
        std::vector<double> v;
        for (const Figures& f : rounds) v.push_back(f.*field);
        return v;
    }
    std::string notes() const {
        std::string n;
        for (const Figures& f : rounds)
            if (!f.ok || !f.note.empty())
                n += " (a round " + (f.note.empty() ? std::string("found nothing to measure") : f.note) + ")";
        return n;
    }
};

bool on_path(const std::string& program) {
    return run("command -v " + program + " >/dev/null 2>&1") == 0;
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-peers-XXXXXX";
    Bench bench;
    bench.dir = ::mkdtemp(pattern);
    std::string why;
    if (!bench.pulse.start(why)) {
        std::printf("play_peers: no private sound server (%s); nothing measured\n", why.c_str());
        return 0;
    }
    make_rips(bench.dir);
    const std::string cue = bench.dir + "/rip.cue", cue96 = bench.dir + "/rip96.cue", flac = bench.dir + "/rip.flac";
    const bool have_cmus = on_path("cmus") && on_path("cmus-remote"), have_mpv = on_path("mpv");

    Row native{"Tunedek, player + drive server, sound server", {}};
    Row alsa{"Tunedek, player + drive server, ALSA `pulse` device", {}};
    Row high{"Tunedek, 96 kHz / 24-bit rip, sound server", {}};
    Row cmus{"cmus, its PulseAudio output", {}};
    Row mpv{"mpv, `--ao=pulse`", {}};
    for (int round = 1; round <= ROUNDS; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round, ROUNDS);
        native.rounds.push_back(bench.tunedek(cue, "pulse"));
        if (have_cmus) cmus.rounds.push_back(bench.cmus(flac));
        alsa.rounds.push_back(bench.tunedek(cue, "alsa:pulse"));
        if (have_mpv) mpv.rounds.push_back(bench.mpv(flac));
        high.rounds.push_back(bench.tunedek(cue96, "pulse"));
    }
    const Figures stopped = bench.tunedek(cue, "pulse", true);

    std::printf("playing the same 3-minute FLAC rip through a private PulseAudio null sink: %d interleaved rounds of "
                "%.0f s, medians\n",
                ROUNDS, MEASURE_SECONDS);
    std::printf("each program plays %.0f s before it is measured; CPU is the scheduler's time of every thread of "
                "the program (and of the sound server) over the %.0f s, from /proc/PID/task/*/schedstat; wake-ups "
                "are the threads' context switches; a round whose two halves differ by more than %.0f %% says so. "
                "Tunedek and cmus run in 80x25 tmux panes, cmus through its pulse output (checked as a "
                "stream of the sound server), mpv without a terminal.\n\n",
                SETTLE_SECONDS, MEASURE_SECONDS, STEADY_SPREAD * 100);
    std::printf("| What | CPU s/s | wake-ups/s | the sound server's CPU s/s | together |\n|---|---|---|---|---|\n");
    for (const Row* row : {&native, &alsa, &high, &cmus, &mpv}) {
        if (row->rounds.empty()) {
            std::printf("| %s | not installed | | | |\n", row->what.c_str());
            continue;
        }
        std::string cpu = std::to_string(row->cpu()).substr(0, 6);
        if (row->rounds.front().parts.count("player"))
            cpu += " (player " + std::to_string(row->part("player")).substr(0, 6) + ", server " +
                   std::to_string(row->part("drive server")).substr(0, 6) + ")";
        std::printf("| %s%s | %s | %.1f | %.4f | %.4f |\n", row->what.c_str(), row->notes().c_str(), cpu.c_str(),
                    row->wakeups(), row->server(), row->both());
    }
    std::printf("\nstopped, %.0f s: %.5f CPU s/s (player %.5f, drive server %.5f), %.2f wake-ups/s%s "
                "(targets: <= 0.001 and <= 2)\n",
                STOPPED_SECONDS, stopped.cpu, stopped.parts.count("player") ? stopped.parts.at("player") : 0,
                stopped.parts.count("drive server") ? stopped.parts.at("drive server") : 0, stopped.wakeups,
                stopped.ok ? "" : (" (" + stopped.note + ")").c_str());
    std::printf("resampling a 96 kHz / 24-bit rip while it plays: %.4f CPU s/s more than the 44.1 kHz rip\n",
                high.cpu() - native.cpu());
    std::printf("\nratios (together, program and sound server):\n");
    if (!cmus.rounds.empty() && cmus.both() > 0) {
        std::printf("  Tunedek / cmus, through the sound server: %.2f (target <= 1)\n", native.both() / cmus.both());
        std::printf("  Tunedek / cmus, Tunedek through ALSA:     %.2f (target <= 1.5)\n", alsa.both() / cmus.both());
    }
    if (!mpv.rounds.empty() && mpv.both() > 0)
        std::printf("  Tunedek / mpv, through the sound server:  %.2f\n", native.both() / mpv.both());
    std::filesystem::remove_all(bench.dir);
    return 0;
}
