#include "player/transport.hpp"

#include <cmath>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "library/disc_identity.hpp"
#include "player/app.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"

void update_track_bounds(App& app) {
    PlayerState& p = app.player;
    if (p.track_count < 1) return;
    const int16_t track = p.current_track < 1 ? 1 : (p.current_track > p.track_count ? p.track_count : p.current_track);
    p.track_start = p.toc.entries[static_cast<size_t>(track)].start;
    p.track_end = track < p.track_count ? p.toc.entries[static_cast<size_t>(track + 1)].start : app.disc.disc_length;
    p.track_length = p.track_end - p.track_start;
    p.redraw = true;
}

void play_current(App& app) {
    PlayerState& p = app.player;
    p.redraw = true;
    p.shown_track = -1;
    if (p.current_track > p.track_count) p.current_track = p.track_count;
    if (p.current_track <= 0) return;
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
}

void select_track(App& app) {
    PlayerState& p = app.player;
    if (p.position.status & CD_STATUS_PLAYING) {
        play_current(app);
    } else if (p.current_track >= 1 && p.current_track <= p.track_count) {
        cd_stop(app.dev.drives, p.drive);
        cd_seek_track(app.dev.drives, p.drive, p.current_track, p.toc);
        cd_play_tracks(app.dev.drives, p.drive, p.current_track, 99, p.toc);
        cd_stop(app.dev.drives, p.drive);
    }
    if (p.display_mode != MODE_CD_INFO) p.redraw = true;
    clear_entry(app);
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
    if (setting(app.settings, SET_VDEV) == 0) {
        const auto v = static_cast<uint8_t>(std::lround(p.volume * 2.55));
        cd_set_volume(app.dev.drives, p.drive, v, v, v, v);
    }
    refresh_panel(app);
}

void identify_disc(App& app) {
    PlayerState& p = app.player;
    cd_read_toc(app.dev.drives, p.drive, p.toc);
    p.track_count = toc_track_count(p.toc);
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    app.disc = DiscRecord{};
    compute_idnum(app.disc, p.toc, p.position);
    app.playlist.programmed = false;
    app.playlist.marker = 1;
    app.playlist.current_step = 1;
    if (p.repeat_mode != REPEAT_DRIVE) {
        const int16_t rept = setting(app.settings, SET_REPT);
        p.repeat_mode = rept >= 0 && rept <= 3 ? rept : 0;
    }
}

void load_disc(App& app) {
    PlayerState& p = app.player;
    if (!p.full_screen) {
        screen_color(app.screen, 23, 0);
        big_text(app.screen, app.font, static_cast<int16_t>(app.layout.panel_row + 1), -7, 20, 0, "--");
        big_text(app.screen, app.font, static_cast<int16_t>(app.layout.panel_row + 1), -28, 59, 0, "--:--");
        screen_color(app.screen, 7, 0);
    }
    request_refresh(app);
    p.shown_track = -1;
    identify_disc(app);
    draw_frame(app);
    p.current_track = app.playlist.programmed ? app.playlist.steps[1] : 1;
    if (app.playlist.programmed) app.playlist.current_step = 1;
    if (p.position.status & CD_STATUS_PLAYING) {
        p.play_active = 1;
        return;
    }
    if (setting(app.settings, SET_PLAY) == 0) return;
    play_current(app);
}

void check_disc(App& app) {
    PlayerState& p = app.player;
    p.current_track = 0;
    p.entry.clear();
    if (cd_disc_ready(app.dev.drives, p.drive)) {
        load_disc(app);
    } else {
        p.play_active = 0;
        p.position.track = 0;
        app.disc.idnum.clear();
    }
}

void select_drive(App& app) {
    PlayerState& p = app.player;
    p.drive_letter = std::string(1, static_cast<char>('A' + p.drive));
    draw_frame(app);
    check_disc(app);
}
