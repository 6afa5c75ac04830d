#include "player/main_loop.hpp"

#include <algorithm>
#include <cmath>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "platform/sound/sound_card.hpp"
#include "player/disc_lookup.hpp"
#include "player/lyrics_lookup.hpp"
#include "player/dispatch.hpp"
#include "player/error_handler.hpp"
#include "player/mouse_click.hpp"
#include "player/remote_control.hpp"
#include "player/sequencing.hpp"
#include "player/status_panel.hpp"
#include "player/timers.hpp"
#include "player/transport.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"
#include "views/frequency_bars_view.hpp"
#include "views/lyrics_view.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr int16_t QUIT_TITLE_MESSAGE = 20;


std::string upper_key(std::string key) {
    if (key.size() == 1) key = to_upper(key);
    return key;
}
}  // namespace

// The loop unit is one sample of the DSP's direct input, so a bar frame of
// loops_per_second reads about 1/50 s of audio; nothing has to spin to measure it.
void calibrate_speed(App& app) {
    app.player.loops_per_second[0] = DSP_SAMPLES_PER_SECOND / 50;
    app.player.loops_per_second[1] = (DSP_SAMPLES_PER_SECOND + 25) / 50;
    set_bar_speed(app.bars, app.player.loops_per_second);
}

void set_display_mode(App& app, int mode) {
    PlayerState& p = app.player;
    if (mode < 0) mode = MODE_UTILITY_HELP;
    if (mode > MODE_MIXER) mode = MODE_HELP;
    p.display_mode = static_cast<int16_t>(mode);
    lyrics_mode_change(app.lyrics, app.lyric_view, p.display_mode);
    p.entry.clear();
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    app.dev.input.show_mouse(false);
    refresh_panel(app);
    app.dev.input.show_mouse(true);
    if (p.bar_mode == BAR_MODES) draw_frame(app);
}

void resume_point(App& app) {
    PlayerState& p = app.player;
    cd_read_toc(app.dev.drives, p.drive, p.toc);
    p.track_count = toc_track_count(p.toc);
    p.current_track = 0;
    p.shown_track = -1;
    const int16_t status = cd_status_flags(app.dev.drives, p.drive);
    // In programmed play the list's step is cued, so that P plays it rather than track 1.
    const PlayList& list = app.playlist;
    int16_t cued = 1;
    if (list.programmed && list.current_step >= 1 && list.current_step <= list.step_count &&
        list.steps[static_cast<size_t>(list.current_step)] >= 1 && list.steps[static_cast<size_t>(list.current_step)] <= p.track_count)
        cued = list.steps[static_cast<size_t>(list.current_step)];
    if (!(status & CD_STATUS_PLAYING)) cd_seek_track(app.dev.drives, p.drive, cued, p.toc);
    // The loop may sleep before its first pass, and a key typed meanwhile is read before that
    // pass takes the drive's track: take it now, so P plays rather than only cueing track 1.
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    p.current_track = p.position.track;
}

void exit_player(App& app) {
    const int16_t action = setting(app.settings, SET_EXIT);
    if (action == 1) stop_play(app);
    if (action == 2) eject_or_close(app);
    app.dev.input.show_mouse(false);
    screen_color(app.screen, 7, 0);
    screen_clear(app.screen);
    app.player.quit = true;
    app.player.exit_code = 0;
}

bool ask_quit_dialog(App& app) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, message_text(app.messages, QUIT_TITLE_MESSAGE));
    if (ask_yes_no(app) != ANSWER_YES) return false;
    exit_player(app);
    return true;
}

namespace {
// The clock, the track followed, the timers and events, and the sequencing, in a pass's order.
void follow_play(App& app, bool with_timers) {
    PlayerState& p = app.player;
    show_play_state(app);
    p.current_track = p.position.track;
    if (p.current_track != p.shown_track) update_track_bounds(app);
    if (with_timers) {
        if (event_due(app)) fire_event(app);
        if (app.timers.mode_timer_seconds > 0) mode_timer_step(app);
    }
    if (p.position.status & CD_STATUS_PLAYING) {
        if (p.intro_on) intro_check(app);
        if (app.playlist.programmed) program_check(app);
        if (p.repeat_mode > 0) repeat_check(app);
    } else if (p.play_active == 1) {
        end_of_play(app);
    }
}
}  // namespace

void keep_playing(App& app) {
    PlayerState& p = app.player;
    // The timers' events and view changes wait for the dialog to be answered.
    follow_play(app, false);
    show_track_change(app);
    p.shown_track = p.current_track;
}

void main_loop_pass(App& app) {
    PlayerState& p = app.player;
    screen_color(app.screen, 7, 0);
    if (p.position.status & CD_STATUS_DOOR_OPEN) {
        app.disc.idnum.clear();
        p.current_track = 1;
    }
    if (app.disc.idnum.empty()) check_disc(app);
    tell_drive_server(app);
    take_remote_commands(app);
    if (p.quit) return;
    p.key = upper_key(app.dev.input.poll_key());
    blanker_step(app);
    read_pointer_input(app);
    if (p.key.size() == 1) {
        dispatch_key(app);
    } else if (p.key.size() == 2) {
        dispatch_extended_key(app);
    }
    if (p.quit) return;
    disc_lookup_pass(app);
    lyrics_lookup_pass(app);
    follow_play(app, true);
    if (app.disc.edit_request == 1) p.display_mode = MODE_CD_INFO;
    if (p.fade_direction != 0) fade_step(app);
    draw_view(app, app.views, app.timers);
    show_track_change(app);
    update_status(app);
    if (app.disc.edit_request == 1) {
        edit_action(app);
        app.disc.edit_request = 0;
    }
    p.shown_track = p.current_track;
    p.shown_mode = p.display_mode;
    p.redraw = false;
}

double pass_wait_seconds(App& app) {
    const PlayerState& p = app.player;
    if (p.position.status & CD_STATUS_PLAYING) return FRAME_PASS_SECONDS;
    // Views drawn from the sound card or a running clock of their own, the level meter and a fade.
    const int16_t mode = p.display_mode;
    const bool animates = mode == MODE_FREQ_BARS || mode == MODE_SCOPE || mode == MODE_TIMER ||
                          mode == MODE_UTILITY_HELP || p.bar_mode == BAR_LEVEL || p.fade_direction != 0;
    if (animates) return PASS_WAIT_SECONDS;
    // Else only the clock on row 1 moves, and the timers: a little past the clock's next second
    // (when an event at a time of day fires too) or the next timer, so that the pass finds it due.
    const double now = app.dev.clock.seconds_since_midnight();
    return std::min(std::max(0.0, std::floor(now) + 1 - now), timers_due_in(app)) + 0.002;
}

void main_loop(App& app) {
    resume_point(app);
    // The first pass comes before the first sleep: the clock, the track's title and the time
    // belong to the first screen, not to one drawn up to a second later.
    bool first = true;
    while (!app.player.quit) {
        if (!first) idle_wait(app, pass_wait_seconds(app), true);
        first = false;
        if (!run_trapped(app, [&] { main_loop_pass(app); })) resume_point(app);
    }
    app.dev.display.present(app.screen);
}
