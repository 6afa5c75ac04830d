// What one pass of the player costs while a disc plays: the player in process, with the real
// clock, a silent disc whose drive runs by that clock, the real renderer writing to /dev/null
// (the bytes a terminal would get), and the main loop's own pass and wait. Counts the passes,
// the thread's CPU time and every heap allocation made in the steady playing passes, in the
// PlayList view and in the karaoke view.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "bench/lyric_bench.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/screen/terminal_screen.hpp"
#include "player/main_loop.hpp"
#include "player/start_up.hpp"
#include "player/transport.hpp"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figures {
    long passes = 0;
    double cpu = 0;
    long allocations = 0;
};

Figures measure(App& app, double seconds, bool count) {
    Figures f;
    const double cpu_before = thread_cpu_seconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    g_allocations = 0;
    g_counting = count;
    while (std::chrono::steady_clock::now() < end) {
        idle_wait(app, pass_wait_seconds(app), true);
        main_loop_pass(app);
        ++f.passes;
    }
    g_counting = false;
    f.cpu = thread_cpu_seconds() - cpu_before;
    f.allocations = g_allocations;
    return f;
}
}  // namespace

// A replacement of the global allocator that counts; gcc takes its free() for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
    char pattern[] = "/tmp/tunedek-pass-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::string disc = (dir / "pass.disc").string();
    std::ofstream(disc) << "00:02:00\n10:02:00\nleadout 20:02:00\n";
    ::setenv("TUNEDEK", dir.c_str(), 1);
    ::setenv("TUNEDEK_LOOKUP", "off", 1);
    SystemClock clock;
    IdleInput input;
    NoJoystick joystick;
    RecordingCommandRunner commands;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    FdTerminalPort port(sink, nullptr);
    TerminalScreen display(port, TERMINAL_XTERM);
    LocalDrives drives(parse_drive_list(disc.c_str()), clock);
    App app(Devices{drives, display, input, joystick, clock, commands});
    attach_player_hooks(app);
    screen_init(app.screen, 25);
    if (start_up_before_screen(app)) start_up_screen(app);
    resume_point(app);
    main_loop_pass(app);
    app.player.current_track = 1;
    play_current(app);

    const double seconds = 5;
    std::printf("one pass of the playing player, in process (real clock, renderer to /dev/null), %.0f s each\n",
                seconds);
    for (const int mode : {MODE_PLAYLIST, MODE_KARAOKE}) {
        set_display_mode(app, mode);
        measure(app, 1, false);  // the view's first drawing and the lyrics' load are not steady
        const Figures f = measure(app, seconds, true);
        std::printf("  %-9s %ld passes (%.1f a second), %.1f us of CPU a pass (target <= 25), %.2f heap "
                    "allocations a pass (target 0)\n",
                    mode == MODE_PLAYLIST ? "PlayList:" : "karaoke:", f.passes, f.passes / seconds,
                    f.passes ? f.cpu / static_cast<double>(f.passes) * 1e6 : 0,
                    f.passes ? static_cast<double>(f.allocations) / static_cast<double>(f.passes) : 0);
    }
    cd_stop(drives, app.player.drive);
    ::close(sink);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
