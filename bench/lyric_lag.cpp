// How late a lyric line shows: the time from the moment the drive's position reaches a line's
// start to the end of the pass that draws the line (the screen is presented right after it).
// In process, with the real clock, a silent disc whose drive runs by that clock, and the
// passes paced as the main loop paces them. Prints the figures for the lyrics view as built
// (it reads the position on the pass it draws) and, for comparison, what a view working from
// the previous pass's status read would give.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "library/lyrics_file.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/screen/screen_device.hpp"
#include "player/main_loop.hpp"
#include "player/start_up.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"
#include "views/lyrics_view.hpp"

namespace {
constexpr int LINES = 48;
// Lines 29 frames apart (0.39 s), so their starts fall at every phase of the 20 ms pass.
constexpr int32_t FIRST_LINE = 40, LINE_STEP = 29;

// No keys; a wait lasts as long as asked, as the terminal's wait does when nobody types.
class IdleInput final : public InputDevice {
public:
    bool wait_input(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return false;
    }
    std::string poll_key() override { return ""; }
    uint8_t shift_flags() override { return 0; }
    bool mouse_present() override { return false; }
    MouseState mouse() override { return {}; }
    void show_mouse(bool) override {}
};

class NoJoystick final : public Joystick {
public:
    uint8_t buttons() override { return 0; }
};

struct Figures {
    std::vector<double> lags_ms;
    void print(const char* what) {
        std::sort(lags_ms.begin(), lags_ms.end());
        const size_t n = lags_ms.size();
        if (n == 0) {
            std::printf("%-44s no lines reached\n", what);
            return;
        }
        size_t within = 0;
        for (double v : lags_ms)
            if (v <= FRAME_PASS_SECONDS * 1000 + 1) ++within;
        std::printf("%-44s lines %3zu  min %5.1f  median %5.1f  p95 %5.1f  max %5.1f ms  within one pass %zu/%zu\n",
                    what, n, lags_ms.front(), lags_ms[n / 2], lags_ms[std::min(n - 1, n * 95 / 100)], lags_ms.back(),
                    within, n);
    }
};
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-lag-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::string disc = (dir / "lag.disc").string();
    std::ofstream(disc) << "00:02:00\n04:02:00\nleadout 08:02:00\n";  // IDNUM 036000
    {
        std::ofstream lyrics(dir / "CD036000.T01", std::ios::binary);
        for (int k = 0; k < LINES; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "%8d Line %d\r\n", FIRST_LINE + k * LINE_STEP, k + 1);
            lyrics << line;
        }
    }
    ::setenv("TUNEDEK", dir.c_str(), 1);

    SystemClock clock;
    HeadlessScreen display;
    IdleInput input;
    NoJoystick joystick;
    RecordingCommandRunner commands;
    LocalDrives drives(parse_drive_list(disc.c_str()), clock);
    App app(Devices{drives, display, input, joystick, clock, commands});
    attach_player_hooks(app);
    screen_init(app.screen, 25);
    if (start_up_before_screen(app)) start_up_screen(app);
    resume_point(app);
    main_loop_pass(app);

    LyricStore store;
    LyricView view;
    PlayerState& p = app.player;
    set_display_mode(app, MODE_LYRICS);
    p.current_track = 1;
    play_current(app);
    load_track_lyrics(app, store, view);
    const DriveState& drive = drives.drive_states().front();

    // When the drive's position reaches line k: it runs by the clock from where the play started.
    auto reached_at = [&](int k) {
        return drive.play_started_at + (lyric_time(store, k) + p.track_start - drive.play_start) / 75.0;
    };
    Figures built, previous_read;
    std::vector<double> pass_ends;
    std::vector<double> pass_lengths;
    int status_covered = 0;                          // lines the last status read had passed
    std::vector<int> pass_of_status(LINES + 2, -1);  // the pass whose status read first passed line k
    const double stop_at = reached_at(LINES) + 0.5;
    int shown = 0;
    while (clock.now() < stop_at) {
        const double begin = clock.now();
        idle_wait(app, pass_wait_seconds(app));
        // The lyric steps of a pass in the main loop's order: the view, the track change, the status.
        p.current_track = p.position.track;
        if (p.current_track != p.shown_track) update_track_bounds(app);
        draw_lyrics_view(app, store, view);
        if ((p.redraw || p.shown_track != p.current_track) && store.lyrics_track != p.current_track)
            load_track_lyrics(app, store, view);
        show_track_change(app);
        update_status(app);
        p.shown_track = p.current_track;
        p.shown_mode = p.display_mode;
        p.redraw = false;
        const double end = clock.now();
        pass_ends.push_back(end);
        pass_lengths.push_back(end - begin);
        const int pass = static_cast<int>(pass_ends.size()) - 1;
        for (; shown < view.lyric_line; ++shown) built.lags_ms.push_back((end - reached_at(shown + 1)) * 1000);
        while (status_covered < LINES && lyric_time(store, status_covered + 1) <= p.track_offset)
            pass_of_status[static_cast<size_t>(++status_covered)] = pass;
    }
    // From the previous pass's read, a line would show at the end of the pass after the read.
    for (int k = 1; k <= LINES; ++k) {
        const int pass = pass_of_status[static_cast<size_t>(k)];
        if (pass >= 0 && static_cast<size_t>(pass + 1) < pass_ends.size())
            previous_read.lags_ms.push_back((pass_ends[static_cast<size_t>(pass + 1)] - reached_at(k)) * 1000);
    }
    double longest = 0, total = 0;
    for (double d : pass_lengths) {
        longest = std::max(longest, d);
        total += d;
    }
    std::printf("lyric lag: %d lines %d frames apart, %zu passes of %.1f ms on average (longest %.1f ms)\n", LINES,
                LINE_STEP, pass_lengths.size(), total / static_cast<double>(pass_lengths.size()) * 1000,
                longest * 1000);
    built.print("position read on the drawing pass (built):");
    previous_read.print("position of the previous pass (compared):");
    cd_stop(drives, p.drive);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
