// How late a word of the karaoke line turns to the highlight colour: the time from the moment
// the drive's position reaches a word's start to the end of the pass that draws it sung (the
// screen is presented right after it). Measured as lyric_lag measures lines: in process, with
// the real clock, a silent disc whose drive runs by that clock, and the passes paced as the
// main loop paces them.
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
#include "views/karaoke_view.hpp"
#include "views/lyrics_view.hpp"

namespace {
constexpr int LINES = 16, WORDS = 5;
// Lines 83 frames apart, words 13 frames apart within a line (0.17 s), so the words' starts
// fall at every phase of the 20 ms pass.
constexpr int32_t FIRST_LINE = 40, LINE_STEP = 83, WORD_STEP = 13;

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
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-word-lag-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::string disc = (dir / "lag.disc").string();
    std::ofstream(disc) << "00:02:00\n04:02:00\nleadout 08:02:00\n";  // IDNUM 036000
    {
        std::ofstream lyrics(dir / "CD036000.T01", std::ios::binary);
        std::string words_line = WORD_TIMES_MARK;
        for (int w = 0; w < WORDS; ++w) words_line += " " + std::to_string(w * WORD_STEP);
        for (int k = 0; k < LINES; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "%8d one two three four five\r\n", FIRST_LINE + k * LINE_STEP);
            lyrics << line << words_line << "\r\n";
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
    set_display_mode(app, MODE_KARAOKE);
    p.current_track = 1;
    play_current(app);
    load_track_lyrics(app, store, view);
    const DriveState& drive = drives.drive_states().front();

    // When the drive's position reaches word w of line k, from where the play started.
    auto reached_at = [&](int k, int w) {
        return drive.play_started_at + (word_start(store, k, static_cast<size_t>(w)) + p.track_start - drive.play_start) / 75.0;
    };
    std::vector<double> lags_ms;
    std::vector<int> shown(LINES + 1, 0);  // words drawn sung, per line
    double previous_end = clock.now();
    size_t first_pass = 0;  // words drawn on the first pass that ended after their time
    const double stop_at = reached_at(LINES, WORDS - 1) + 0.5;
    size_t passes = 0;
    double longest = 0, total = 0;
    while (clock.now() < stop_at) {
        const double begin = clock.now();
        idle_wait(app, PASS_WAIT_SECONDS);
        // The lyric steps of a pass in the main loop's order: the view, the track change, the status.
        p.current_track = p.position.track;
        if (p.current_track != p.shown_track) update_track_bounds(app);
        draw_karaoke_view(app, store, view);
        if ((p.redraw || p.shown_track != p.current_track) && store.lyrics_track != p.current_track)
            load_track_lyrics(app, store, view);
        show_track_change(app);
        update_status(app);
        p.shown_track = p.current_track;
        p.shown_mode = p.display_mode;
        p.redraw = false;
        const double end = clock.now();
        ++passes;
        longest = std::max(longest, end - begin);
        total += end - begin;
        const int line = view.sung_line;
        if (line >= 1 && line <= LINES) {
            for (int& w = shown[static_cast<size_t>(line)]; w < view.words_shown; ++w) {
                const double reached = reached_at(line, w);
                lags_ms.push_back((end - reached) * 1000);
                if (reached > previous_end) ++first_pass;
            }
        }
        previous_end = end;
    }
    std::sort(lags_ms.begin(), lags_ms.end());
    const size_t n = lags_ms.size();
    std::printf("word lag: %d lines of %d words %d frames apart, %zu passes of %.1f ms on average (longest %.1f ms)\n",
                LINES, WORDS, WORD_STEP, passes, total / static_cast<double>(passes) * 1000, longest * 1000);
    if (n == 0) {
        std::printf("no words reached\n");
    } else {
        size_t within = 0;
        for (double v : lags_ms)
            if (v <= PASS_WAIT_SECONDS * 1000 + 1) ++within;
        std::printf("word highlight after its time: words %3zu  min %5.1f  median %5.1f  p95 %5.1f  max %5.1f ms  "
                    "within 20 ms %zu/%zu, on the pass the time fell in %zu/%zu (of %d)\n",
                    n, lags_ms.front(), lags_ms[n / 2], lags_ms[std::min(n - 1, n * 95 / 100)], lags_ms.back(), within,
                    n, first_pass, n, LINES * WORDS);
    }
    cd_stop(drives, p.drive);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
