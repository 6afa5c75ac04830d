#pragma once
// What the lyric benchmarks share: a started player in process, with the real clock, a silent
// two-track disc (IDNUM 036000) whose drive runs by that clock, track 1's lyrics file as given,
// and the passes paced as the main loop paces them.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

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

struct LyricBench {
    std::filesystem::path dir;
    SystemClock clock;
    HeadlessScreen display;
    IdleInput input;
    NoJoystick joystick;
    RecordingCommandRunner commands;
    std::unique_ptr<LocalDrives> drives;
    std::unique_ptr<App> app;
    LyricStore store;
    LyricView view;

    // Track 1 plays from its start in `mode` with `lyrics` (the bytes of its lyrics file) loaded.
    LyricBench(const std::string& lyrics, int16_t mode) {
        char pattern[] = "/tmp/tunedek-lyric-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        const std::string disc = (dir / "lag.disc").string();
        std::ofstream(disc) << "00:02:00\n04:02:00\nleadout 08:02:00\n";
        std::ofstream(dir / "CD036000.T01", std::ios::binary) << lyrics;
        ::setenv("TUNEDEK", dir.c_str(), 1);
        drives = std::make_unique<LocalDrives>(parse_drive_list(disc.c_str()), clock);
        app = std::make_unique<App>(Devices{*drives, display, input, joystick, clock, commands});
        attach_player_hooks(*app);
        screen_init(app->screen, 25);
        if (start_up_before_screen(*app)) start_up_screen(*app);
        resume_point(*app);
        main_loop_pass(*app);
        set_display_mode(*app, mode);
        app->player.current_track = 1;
        play_current(*app);
        load_track_lyrics(*app, store, view);
    }
    ~LyricBench() {
        cd_stop(*drives, app->player.drive);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    LyricBench(const LyricBench&) = delete;
    LyricBench& operator=(const LyricBench&) = delete;

    // When the drive's position reaches `frame` of track 1: it runs by the clock from where the play started.
    double reached_at(int32_t frame) const {
        const DriveState& drive = drives->drive_states().front();
        return drive.play_started_at + (frame + app->player.track_start - drive.play_start) / 75.0;
    }

    // One pass: its wait, then the lyric steps in the main loop's order (the view, the track
    // change, the status). Returns the pass's length in seconds.
    template <typename View>
    double pass(View draw) {
        PlayerState& p = app->player;
        const double begin = clock.now();
        idle_wait(*app, pass_wait_seconds(*app));
        p.current_track = p.position.track;
        if (p.current_track != p.shown_track) update_track_bounds(*app);
        draw(*app, store, view);
        if ((p.redraw || p.shown_track != p.current_track) && store.lyrics_track != p.current_track)
            load_track_lyrics(*app, store, view);
        show_track_change(*app);
        update_status(*app);
        p.shown_track = p.current_track;
        p.shown_mode = p.display_mode;
        p.redraw = false;
        return clock.now() - begin;
    }
};
