#include "player/transport.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "cdrom/sound_blaster.hpp"
#include "core/app.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "library/playlist_edit.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "utils/mixer_screen.hpp"

namespace {
constexpr int32_t NUDGE_FRAMES = 300;

bool playing(const App& app) { return app.player.position.status & CD_STATUS_PLAYING; }

bool on_pause_step(const App& app) {
    const PlayList& list = app.playlist;
    return list.programmed && list.current_step >= 1 && list.current_step <= list.step_count &&
           list.steps[static_cast<size_t>(list.current_step)] == 0;
}

// A stopped drive cannot pause where it is: it waits paused at the start of the step after the
// pause instead, so that resuming plays on from there.
void pause_before_next_step(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    for (int k = 1; k <= list.step_count; ++k) {
        const int step = (list.current_step - 1 + k) % list.step_count + 1;
        const int16_t track = list.steps[static_cast<size_t>(step)];
        if (track < 1 || track > p.track_count) continue;
        cd_play_tracks(app.dev.drives, p.drive, track, 99, p.toc);
        // A pause that ends the list ends the play, unless the list starts again (All) or play
        // goes on in the next drive: the drive then waits stopped at the first step.
        if (step <= list.current_step && p.repeat_mode != REPEAT_ALL && p.repeat_mode != REPEAT_DRIVE) {
            cd_stop(app.dev.drives, p.drive);
            list.current_step = static_cast<int16_t>(step);
            p.play_active = 0;
            return;
        }
        cd_pause(app.dev.drives, p.drive);
        return;
    }
}

int16_t step_track(const App& app, int16_t step) { return app.playlist.steps[static_cast<size_t>(step)]; }

// Why a drive shows no disc (a sheet it cannot read, a file that is missing) stands where the
// disc title would, so the user learns it without looking anywhere else.
void show_disc_problem(App& app) {
    const std::string problem = app.dev.drives.disc_problem(app.player.drive);
    if (problem.empty() || problem == app.disc.disc_title) return;
    app.disc.disc_title = problem;
    show_disc_title(app);
    screen_color(app.screen, 7, 0);
}

}  // namespace

void play_current(App& app) {
    PlayerState& p = app.player;
    p.redraw = true;
    p.shown_track = -1;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    if (p.current_track > p.track_count) p.current_track = p.track_count;
    if (p.current_track <= 0) {
        if (on_pause_step(app) && !(p.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED))) {
            pause_before_next_step(app);
        } else {
            pause_resume(app);
        }
        // Read at once, so that the checks of this pass see the pause and do not take the
        // drive's old track for a move to the next step.
        cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
        return;
    }
    cd_play_tracks(app.dev.drives, p.drive, p.current_track, 99, p.toc);
    p.play_active = 1;
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    update_track_bounds(app);
}

void stop_play(App& app) {
    PlayerState& p = app.player;
    cd_stop(app.dev.drives, p.drive);
    p.repeat_mode = REPEAT_NONE;
    p.redraw = true;
    p.play_active = 0;
    p.current_track = 0;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    // The repeat label must not outlive the mode.
    refresh_panel(app);
}

void select_track(App& app) {
    PlayerState& p = app.player;
    if (playing(app)) {
        play_current(app);
    } else {
        cd_stop(app.dev.drives, p.drive);
        cd_seek_track(app.dev.drives, p.drive, p.current_track, p.toc);
        cd_play_tracks(app.dev.drives, p.drive, p.current_track, 99, p.toc);
        cd_stop(app.dev.drives, p.drive);
        // Read now, or this pass puts back the track it read before the cue, and a second press
        // in quick succession would step from the old track again.
        cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    }
    if (p.display_mode != MODE_CD_INFO) p.redraw = true;
    clear_entry(app);
}

void next_track(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    if (list.programmed) {
        list.current_step = static_cast<int16_t>(list.current_step + 1 > list.step_count ? 1 : list.current_step + 1);
        p.current_track = step_track(app, list.current_step);
    } else {
        p.current_track = static_cast<int16_t>(p.current_track + 1 > p.track_count ? 1 : p.current_track + 1);
    }
    select_track(app);
    p.selected_track = p.current_track;
}

void previous_track(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    if (!list.programmed) {
        p.current_track = static_cast<int16_t>(p.current_track <= 1 ? p.track_count : p.current_track - 1);
    } else {
        list.current_step = static_cast<int16_t>(list.current_step <= 1 ? list.step_count : list.current_step - 1);
        p.current_track = step_track(app, list.current_step);
    }
    select_track(app);
    p.selected_track = p.current_track;
}

void pause_resume(App& app) {
    PlayerState& p = app.player;
    if (p.position.status & CD_STATUS_PAUSED) {
        cd_resume(app.dev.drives, p.drive);
    } else if (playing(app)) {
        cd_pause(app.dev.drives, p.drive);
    } else {
        stop_or_first(app);
    }
}

void stop_or_first(App& app) {
    PlayerState& p = app.player;
    // A paused drive is stopped as a playing one is, its repeat mode with it.
    if (p.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED)) {
        stop_play(app);
        return;
    }
    if (app.playlist.programmed) {
        app.playlist.current_step = 1;
        p.current_track = step_track(app, 1);
    } else {
        p.current_track = 1;
    }
    select_track(app);
    request_refresh(app);
}

void cue_current_track(App& app) {
    PlayerState& p = app.player;
    if (p.current_track < 1 || (p.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED))) return;
    select_track(app);
    // The pass overwrites current_track from this reading, which now names the cued track.
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
}

void cue_first_step(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    if (!list.programmed || (p.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED))) return;
    list.current_step = 1;
    if (list.step_count < 1) return;
    p.current_track = step_track(app, 1);
    cue_current_track(app);
}

void search_to(App& app, int32_t target, bool reset_lyrics) {
    PlayerState& p = app.player;
    if (reset_lyrics) app.lyric_view.lyric_line = LYRIC_RESYNC;
    const int32_t length = disc_end(app) - target;
    cd_pause(app.dev.drives, p.drive);
    cd_play(app.dev.drives, p.drive, target, length);
    // Until the next read, none of this pass's play checks may take the restart for an end.
    p.position.status = CD_STATUS_VALID | CD_STATUS_PAUSED;
}

void search_key(App& app, int scan_code) {
    PlayerState& p = app.player;
    const int32_t step = setting(app.settings, SET_FFREV) * FRAMES_PER_SECOND;
    // From the sound heard at the key, not at the last pass: that may be a pass's wait ago.
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    const int32_t now = p.position.disc_frames;
    int32_t target = now;
    bool reset = true;
    bool clamp = true;
    switch (scan_code) {
        case SCAN_LEFT:
        case SCAN_CTRL_LEFT:
        case SCAN_ALT_LEFT: target = now - step; break;
        case SCAN_RIGHT:
        case SCAN_CTRL_RIGHT:
        case SCAN_ALT_RIGHT: target = now + step; reset = false; break;
        case SCAN_UP: target = now - 4 * step; break;
        case SCAN_DOWN: target = now + 4 * step; reset = false; break;
        case SCAN_PAGE_UP: target = now - FRAMES_PER_MINUTE; break;
        case SCAN_PAGE_DOWN: target = now + FRAMES_PER_MINUTE; break;
        case SCAN_HOME: target = p.track_start; clamp = false; break;
        case SCAN_END: target = p.track_end - 2 * step; clamp = false; break;
        default: return;
    }
    if (clamp && target < 1) target = 1;
    search_to(app, target, reset);
}

void enter_digit(App& app, char digit) {
    PlayerState& p = app.player;
    p.entry += digit;
    const auto n = static_cast<int16_t>(numeric_value(p.entry));
    show_entry(app);
    if (p.entry.size() == 1 && n * 10 > p.track_count) {
        clear_entry(app);
        return;
    }
    if (p.entry.size() < 2) return;
    if (n >= 0 && n <= p.track_count) {
        if (app.playlist.programmed) {
            insert_step(app.playlist, n, p.current_track);
            cue_first_step(app);
            p.redraw = true;
        } else {
            p.current_track = n;
            play_current(app);
            p.selected_track = p.current_track;
        }
    }
    clear_entry(app);
}

void backspace_key(App& app) {
    PlayList& list = app.playlist;
    if (!app.player.entry.empty()) {
        clear_entry(app);
    } else if (list.programmed && list.marker > 1) {
        --list.marker;
        delete_step(list, app.player.current_track);
        cue_first_step(app);
        app.player.redraw = true;
    }
}

void eject_or_close(App& app) {
    PlayerState& p = app.player;
    if (p.position.status & CD_STATUS_DOOR_OPEN) {
        cd_door_control(app.dev.drives, p.drive, DOOR_CLOSE);
    } else {
        stop_play(app);
        cd_door_control(app.dev.drives, p.drive, DOOR_EJECT);
        app.disc.idnum.clear();
    }
}

void apply_volume(App& app) {
    PlayerState& p = app.player;
    if (p.volume < 0) p.volume = 0;
    if (p.volume > 99) p.volume = 99;
    const int16_t vdev = setting(app.settings, SET_VDEV);
    if (vdev == 0) {
        const uint8_t v = drive_channel_volume(p.volume);
        cd_set_volume(app.dev.drives, p.drive, v, v, v, v);
    } else if (vdev == 1 || vdev == 2) {
        sb_set_volume(app.dev.ports, vdev, p.volume);
    }
    if (p.display_mode == MODE_MIXER) mixer_screen(app, MIXER_DRAW);
    refresh_panel(app);
}

void change_volume(App& app, int by) {
    app.player.volume = static_cast<int16_t>(app.player.volume + by);
    apply_volume(app);
}

void toggle_mute(App& app) {
    PlayerState& p = app.player;
    if (p.mute_volume == 0) {
        p.mute_volume = p.volume;
        p.volume = 0;
    } else {
        p.volume = p.mute_volume;
        p.mute_volume = 0;
    }
    apply_volume(app);
}

void start_fade_out(App& app) {
    PlayerState& p = app.player;
    p.fade_direction = -1;
    p.fade_limit = p.volume;
    p.fade_clock = app.dev.clock.now();
}

void start_fade_in(App& app) {
    app.player.fade_direction = 1;
    app.player.fade_clock = app.dev.clock.now();
}

void fade_step(App& app) {
    PlayerState& p = app.player;
    const double now = app.dev.clock.now();
    if (now - p.fade_clock < 0.1) return;
    p.fade_clock = now;
    p.volume = static_cast<int16_t>(p.volume + 2 * p.fade_direction);
    if (p.volume < 1 || p.volume > p.fade_limit) {
        p.fade_direction = 0;
        return;
    }
    apply_volume(app);
}

void load_disc(App& app) {
    PlayerState& p = app.player;
    app.lyrics.lyrics_track = LYRICS_RELOAD;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    if (!p.full_screen) {
        screen_color(app.screen, 23, 0);
        big_text(app.screen, app.font, static_cast<int16_t>(app.layout.panel_row + 1), -7, 20, 0, "--");
        big_text(app.screen, app.font, static_cast<int16_t>(app.layout.panel_row + 1), -28, 59, 0, "--:--");
        screen_color(app.screen, 7, 0);
    }
    request_refresh(app);
    p.drawn_top = -1;
    p.shown_track = -1;
    identify_disc(app);
    draw_frame(app);
    if (app.playlist.programmed) {
        app.playlist.current_step = 1;
        p.current_track = step_track(app, 1);
    } else {
        p.current_track = 1;
    }
    if (playing(app)) {
        p.play_active = 1;
        return;
    }
    const int16_t play = setting(app.settings, SET_PLAY);
    if (play == 0) {
        // A stored PlayList starts at its first step: the drive must report that step's track.
        if (app.playlist.programmed) cue_current_track(app);
        return;
    }
    if (play == 2) {
        jumble(app);
        refresh_panel(app);
    }
    play_current(app);
}

void check_disc(App& app) {
    PlayerState& p = app.player;
    p.current_track = 0;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    clear_entry(app);
    if (cd_disc_ready(app.dev.drives, p.drive)) {
        load_disc(app);
    } else {
        p.play_active = 0;
        p.position.track = 0;
        const bool shown = !app.disc.idnum.empty() || !app.disc.disc_title.empty();
        app.disc.idnum.clear();
        // Once, as the tray opens: the last disc's titles go with it.
        if ((p.position.status & CD_STATUS_DOOR_OPEN) && shown) show_open_tray(app);
        show_disc_problem(app);
    }
}

void select_drive(App& app) {
    PlayerState& p = app.player;
    p.drive_letter = std::string(1, static_cast<char>('A' + p.drive));
    draw_frame(app);
    check_disc(app);
}

void drive_down(App& app) {
    if (app.player.drive <= app.player.first_drive) return;
    --app.player.drive;
    select_drive(app);
}

void drive_up(App& app) {
    if (app.player.drive >= app.player.last_drive) return;
    ++app.player.drive;
    select_drive(app);
}

void reset_drive(App& app) {
    cd_reset(app.dev.drives, app.player.drive);
    request_refresh(app);
}

void select_unit_or_tray(App& app, int16_t n) {
    PlayerState& p = app.player;
    if (p.entry != "0") {
        if (n < p.drive_count) {
            p.drive = static_cast<int16_t>(p.first_drive + n);
            select_drive(app);
        }
        return;
    }
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player,
                    message_text(app.messages, 102) + number_text(n + 1));
    app.dev.commands.run({"mcdtray", p.drive_letter, std::to_string(n + 1)});
    select_drive(app);
}

void nudge_transport(App& app, int scan_code) {
    PlayerState& p = app.player;
    if (scan_code == SCAN_ALT_UP) {
        pause_resume(app);
    } else if (scan_code == SCAN_ALT_DOWN) {
        play_current(app);
    } else {
        cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
        const int32_t by = scan_code == SCAN_ALT_LEFT ? -NUDGE_FRAMES : NUDGE_FRAMES;
        const int32_t last = std::max(disc_end(app) - 1, 0);
        search_to(app, std::clamp(p.position.disc_frames + by, 0, last), false);
    }
    refresh_play_state(app);
}
