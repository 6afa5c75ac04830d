#include "player/sequencing.hpp"

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"
#include "views/lyrics_view.hpp"

void cycle_repeat(App& app) {
    PlayerState& p = app.player;
    int16_t mode = static_cast<int16_t>(p.repeat_mode + 1);
    if (p.repeat_mode == REPEAT_ALL && p.drive_count <= 1) mode = REPEAT_NONE;
    if (mode == REPEAT_A) mode = REPEAT_NONE;
    if (mode == REPEAT_AB) {
        set_b_point(app);
        return;
    }
    if (mode > REPEAT_AB) mode = REPEAT_NONE;
    p.repeat_mode = mode;
    if (mode == REPEAT_ONE || mode == REPEAT_STEP) p.selected_track = p.current_track;
    refresh_panel(app);
}

void set_a_point(App& app) {
    PlayerState& p = app.player;
    p.repeat_mode = REPEAT_A;
    p.a_lyric_line = app.lyric_view.lyric_line;
    p.a_frame = p.position.disc_frames;
    refresh_panel(app);
}

void set_b_point(App& app) {
    PlayerState& p = app.player;
    if (p.repeat_mode != REPEAT_A && p.repeat_mode != REPEAT_AB) return;
    const int32_t b = p.position.disc_frames;
    // A loop of nothing would restart the drive on every pass and play nothing but A.
    if (b == p.a_frame) {
        app.dev.display.bell();
        return;
    }
    p.repeat_mode = REPEAT_AB;
    if (b < p.a_frame) {
        // B set after a search back: the loop runs from the earlier point, and the lyrics go
        // back to the line shown there, which is the one shown now.
        p.b_frame = p.a_frame;
        p.a_frame = b;
        p.a_lyric_line = app.lyric_view.lyric_line;
    } else {
        p.b_frame = b;
    }
    p.a_length = disc_end(app) - p.a_frame;
    refresh_panel(app);
}

void intro_check(App& app) {
    PlayerState& p = app.player;
    if (p.position.disc_frames < p.track_start) return;
    if (setting(app.settings, SET_INTRO) * FRAMES_PER_SECOND > p.track_offset) return;
    if (p.repeat_mode == REPEAT_ONE) {
        play_current(app);
    } else {
        next_track(app);
    }
}

void program_check(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    if (list.steps[static_cast<size_t>(list.current_step)] == p.current_track) return;
    if (p.repeat_mode == REPEAT_ONE) {
        p.current_track = p.selected_track;
        play_current(app);
        return;
    }
    next_track(app);
    if (list.current_step != 1) return;
    if (p.repeat_mode == REPEAT_DRIVE) {
        stop_play(app);
        p.repeat_mode = REPEAT_DRIVE;
        next_drive(app);
    } else if (p.repeat_mode != REPEAT_ALL) {
        stop_play(app);
    }
}

void repeat_check(App& app) {
    PlayerState& p = app.player;
    switch (p.repeat_mode) {
        case REPEAT_ONE:
            if (p.current_track != p.selected_track) {
                p.current_track = p.selected_track;
                play_current(app);
                cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
            }
            break;
        case REPEAT_STEP:
            if (p.current_track != p.selected_track) {
                cd_stop(app.dev.drives, p.drive);
                p.play_active = 0;
            }
            break;
        case REPEAT_AB:
            if (p.position.disc_frames > p.b_frame && p.b_frame > p.a_frame) {
                cd_stop(app.dev.drives, p.drive);
                cd_play(app.dev.drives, p.drive, p.a_frame, p.a_length);
                if (p.a_lyric_line > 0) {
                    rewind_lyrics(app.lyric_view, p.a_lyric_line);
                    p.redraw = true;
                }
            }
            break;
        default: break;
    }
}

void end_of_play(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    if (p.position.status & CD_STATUS_PAUSED) return;
    // Stopped by a client (this one's batch words, another player, the media keys), not at the
    // end of what was played: play is over, and nothing follows it.
    if (!(p.position.status & CD_STATUS_PLAY_ENDED)) {
        p.play_active = 0;
        return;
    }
    if (!list.programmed) {
        switch (p.repeat_mode) {
            case REPEAT_DRIVE: next_drive(app); break;
            case REPEAT_NONE: p.play_active = 0; break;
            case REPEAT_ALL:
                p.current_track = 1;
                play_current(app);
                break;
            default: play_current(app); break;
        }
        return;
    }
    if (p.repeat_mode != REPEAT_ONE) ++list.current_step;
    if (list.current_step > list.step_count) {
        list.current_step = 1;
        if (p.repeat_mode == REPEAT_NONE) {
            p.play_active = 0;
            return;
        }
    }
    p.current_track = list.steps[static_cast<size_t>(list.current_step)];
    play_current(app);
}

void next_drive(App& app) {
    PlayerState& p = app.player;
    p.drive = static_cast<int16_t>(p.drive + 1 > p.last_drive ? p.first_drive : p.drive + 1);
    select_drive(app);
    play_current(app);
}
