#include "player/dispatch.hpp"

#include <string>

#include "cdrom/requests.hpp"
#include "config/config_screen.hpp"
#include "config/settings.hpp"
#include "core/app.hpp"
#include "fonts/big_font.hpp"
#include "fonts/font_editor.hpp"
#include "library/catalog.hpp"
#include "library/disc_info.hpp"
#include "library/maintenance.hpp"
#include "library/playlist_edit.hpp"
#include "library/printing.hpp"
#include "library/samples_archive.hpp"
#include "lyrics/lyric_timing.hpp"
#include "lyrics/lyrics_editor.hpp"
#include "player/disc_lookup.hpp"
#include "player/help_toggle.hpp"
#include "player/main_loop.hpp"
#include "player/mouse_click.hpp"
#include "player/sequencing.hpp"
#include "player/status_panel.hpp"
#include "player/tape_dub_dialog.hpp"
#include "player/timers.hpp"
#include "player/transport.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"
#include "utils/calculator.hpp"
#include "utils/calendar.hpp"
#include "utils/mixer_screen.hpp"
#include "views/frequency_bars_view.hpp"
#include "views/title_editor.hpp"

namespace {
constexpr char KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13;
constexpr int16_t ESC_EXIT_COLOUR = 23;  // grey, blinking
constexpr int16_t LOAD_FONT_MESSAGE = 105;
constexpr int LAST_CYCLED_MODE = MODE_SCOPE;

bool disc_identified(const App& app) { return !app.disc.idnum.empty(); }

// ---------------------------------------------------------------------------------------------
// Commands whose subsystems are still to come. Each is the one place its key reaches, so that
// subsystem fills in the body.

// W: the settings file in mode 9, the catalog listing in mode 11 (with the catalog), else the
// disc information file with the PlayList.
void write_key(App& app) {
    if (app.player.display_mode == MODE_CONFIG) {
        trapped(app, [&] { write_settings_file(app.settings, app.messages, message_text(app.messages, 101)); });
    } else if (app.player.display_mode == MODE_CATALOG) {
        save_catalog(app);
    } else {
        trapped(app, [&] { write_disc_info_file(app); });
    }
}
// Deleting library files: Delete in mode 2 (the disc's files) and modes 3 and 4 (the track's lyrics).
void delete_track_lyrics(App& app) { delete_lyrics(app); }
// Timers: D, Y, Z, ",", Alt-B (player/timers).
// The frequency bars and the scope: "{" "}" ";" "'" '"' ":" and Insert in modes 7 and 8.
void bar_delay_key(App& app, int direction) { bar_speed_key(app, direction); }
void bar_samples_key(App& app, int direction) { bar_range_key(app, direction); }
void bar_width_or_scope_option(App& app) { bar_width_up_key(app); }
void bar_width_down_or_scope_delay_off(App& app) { bar_width_down_key(app); }
void toggle_view_variant(App& app) { toggle_bar_params(app); }
// Utilities: Alt-C, Alt-M, Alt-F; the font editor, calendar and mixer take their own keys.
void load_messages_question(App&) {}
void load_font_question(App& app) {
    clear_work_area(app.screen, app.layout, app.font, app.player, message_text(app.messages, LOAD_FONT_MESSAGE));
    const char answer = ask_yes_no(app);
    // Esc leaves the font as it is, unsaved edits of the font editor with it.
    if (answer == ANSWER_ESC) {
        request_refresh(app);
        return;
    }
    trapped(app, [&] { load_big_font(app.font, answer == ANSWER_YES ? settings_file_path(app.settings, "tunedek.fnt") : ""); });
    request_refresh(app);
}
void font_editor_key(App& app, int scan_code) { font_editor(app, scan_code); }
void calendar_key(App& app, int scan_code) { calendar_screen(app, scan_code); }
void mixer_key(App& app, int scan_code) { mixer_screen(app, scan_code); }
// The configuration screen's cursor keys in mode 9.
void config_key(App& app, int scan_code) { configuration_key(app, scan_code); }
// The edit actions of the lyrics editor, lyric timing and the catalog.
void lyrics_editor(App& app) {
    edit_lyrics(app, app.lyrics);
    app.lyric_view.lyric_line = LYRIC_RESYNC;
}
void lyric_timing(App& app) {
    if (app.lyrics.count < 2) return;
    sync_lyrics(app, app.lyrics);
    app.lyric_view.lyric_line = LYRIC_RESYNC;
}
// The editor had the terminal: everything is drawn again.
void edit_catalog_file(App& app) {
    edit_catalog_entry(app);
    mouse_show(app);
    draw_frame_cleared(app);
    request_refresh(app);
}
// ---------------------------------------------------------------------------------------------

void cycle_time_display(App& app) {
    PlayerState& p = app.player;
    p.time_display = static_cast<int16_t>(p.time_display % 6 + 1);
    refresh_panel(app);
    if (p.display_mode == MODE_CD_INFO) p.redraw = true;
}

void toggle_intro(App& app) {
    app.player.intro_on = static_cast<int16_t>(1 - app.player.intro_on);
    refresh_panel(app);
}

void toggle_video(App& app) {
    app.player.alt_video = static_cast<int16_t>(1 - app.player.alt_video);
    set_screen_height(app);
    if (app.player.mouse_present) {
        mouse_reset(app);
        mouse_show(app);
    }
}

void reload_disc(App& app) {
    check_disc(app);
    request_refresh(app);
    app.playlist.programmed = true;
}

void play_key(App& app) {
    play_current(app);
    app.player.selected_track = app.player.current_track;
}

void ask_quit(App& app) {
    if (!ask_quit_dialog(app)) set_display_mode(app, app.player.display_mode);
}

// Delete in mode 1: the step at the marker, when the marker is on a step.
void delete_marked_step(App& app) {
    PlayList& list = app.playlist;
    if (!list.programmed || list.marker < 1 || list.marker > list.step_count) return;
    delete_step(list, app.player.current_track);
    cue_first_step(app);
    app.player.shown_track = -1;
    app.player.redraw = true;
}

bool is_search_key(int s) {
    switch (s) {
        case SCAN_LEFT:
        case SCAN_RIGHT:
        case SCAN_UP:
        case SCAN_DOWN:
        case SCAN_PAGE_UP:
        case SCAN_PAGE_DOWN:
        case SCAN_HOME:
        case SCAN_END:
            return true;
        default:
            return false;
    }
}

// Step 5 of the extended keys: the keys that act in any mode before the cursor keys by mode.
void extended_command(App& app, int s) {
    const int16_t mode = app.player.display_mode;
    switch (s) {
        case SCAN_CTRL_LEFT:
        case SCAN_ALT_LEFT:
            search_key(app, SCAN_LEFT);
            return;
        case SCAN_CTRL_RIGHT:
        case SCAN_ALT_RIGHT:
            search_key(app, SCAN_RIGHT);
            return;
        case SCAN_ALT_UP:
            pause_resume(app);
            return;
        case SCAN_ALT_DOWN:
            play_current(app);
            return;
        case SCAN_INSERT:
            if (mode == MODE_CATALOG) sort_catalog(app);
            if (mode == MODE_FREQ_BARS || mode == MODE_SCOPE) toggle_view_variant(app);
            return;
        case SCAN_DELETE:
            if (mode == MODE_PLAYLIST) delete_marked_step(app);
            if (mode == MODE_CD_INFO) delete_disc_files(app);
            if (mode == MODE_LYRICS || mode == MODE_KARAOKE) delete_track_lyrics(app);
            if (mode == MODE_CATALOG) delete_catalog_entry(app);
            return;
        case SCAN_ALT_C:
            calculator(app);
            return;
        case SCAN_ALT_D:
            set_display_mode(app, MODE_CALENDAR);
            return;
        case SCAN_ALT_S:
            set_display_mode(app, MODE_MIXER);
            return;
        case SCAN_ALT_X:
            exit_player(app);
            return;
        case SCAN_ALT_M:
            load_messages_question(app);
            return;
        case SCAN_ALT_F:
            load_font_question(app);
            return;
        case SCAN_ALT_B:
            step_blank_minutes(app);
            return;
        case SCAN_ALT_LEFT_BRACKET:
            start_fade_out(app);
            return;
        case SCAN_ALT_RIGHT_BRACKET:
            start_fade_in(app);
            return;
        default:
            break;
    }
    if (s >= SCAN_SHIFT_F5 && s <= SCAN_SHIFT_F7) select_unit_or_tray(app, static_cast<int16_t>(s - SCAN_SHIFT_F5));
    if (s >= SCAN_ALT_4 && s <= SCAN_ALT_9) select_unit_or_tray(app, static_cast<int16_t>(s - 120));
}

// Step 6: what the cursor keys mean in the current mode.
void cursor_key(App& app, int s) {
    switch (app.player.display_mode) {
        case MODE_PLAYLIST:
            if (app.playlist.programmed) {
                move_marker(app, s);
                return;
            }
            break;
        case MODE_CONFIG:
            config_key(app, s);
            return;
        case MODE_CATALOG:
            catalog_key(app, s);
            return;
        case MODE_CALENDAR:
            calendar_key(app, s);
            return;
        case MODE_MIXER:
            mixer_key(app, s);
            return;
        default:
            break;
    }
    if (is_search_key(s)) search_key(app, s);
}
}  // namespace

void switch_mode_timer_off(App& app) { app.timers.mode_timer_seconds = 0; }

// The title editor comes with the disc information; until then titles are not edited.
void start_disc_title_edit(App& app) { edit_disc_title(app); }
void start_track_title_edit(App& app) { edit_track_title(app); }
void start_titles_edit(App& app, int first_line) { edit_titles(app, static_cast<int16_t>(first_line)); }

void next_mode(App& app) {
    const PlayerState& p = app.player;
    int mode = p.display_mode + 1;
    if (p.display_mode == MODE_HELP) mode = p.mode_before_help;
    if (mode > LAST_CYCLED_MODE || mode < MODE_PLAYLIST) mode = MODE_PLAYLIST;
    set_display_mode(app, mode);
}

void previous_mode(App& app) {
    int mode = app.player.display_mode - 1;
    if (mode < MODE_PLAYLIST) mode = LAST_CYCLED_MODE;
    set_display_mode(app, mode);
}

void cycle_bar(App& app) {
    PlayerState& p = app.player;
    p.bar_mode = static_cast<int16_t>(p.bar_mode >= BAR_LEVEL ? BAR_TICKER : p.bar_mode + 1);
    p.bar_codes = bar_code_string(app, p.bar_mode);
    draw_frame(app);
    request_refresh(app);
}

void edit_action(App& app) {
    PlayerState& p = app.player;
    if (p.display_mode != MODE_LYRICS && !disc_identified(app)) return;
    screen_color(app.screen, ESC_EXIT_COLOUR, 0);
    print_at(app.screen, 1, 73, message_text(app.messages, 99));
    screen_color(app.screen, 7, 0);
    switch (p.display_mode) {
        case MODE_HELP:
        case MODE_CD_TITLE:
            start_disc_title_edit(app);
            break;
        case MODE_PLAYLIST:
            app.playlist.programmed = true;
            request_refresh(app);
            break;
        case MODE_CD_INFO:
            start_titles_edit(app, 0);
            break;
        case MODE_LYRICS:
            lyrics_editor(app);
            break;
        case MODE_KARAOKE:
            lyric_timing(app);
            break;
        case MODE_TRACK:
            start_track_title_edit(app);
            break;
        case MODE_CATALOG:
            edit_catalog_file(app);
            break;
        default:
            break;
    }
    update_track_bounds(app);
    p.redraw = true;
}

namespace {
void dispatch_plain_key(App& app) {
    PlayerState& p = app.player;
    const char k = p.key[0];
    const int16_t mode = p.display_mode;
    if (k >= '0' && k <= '9') {
        enter_digit(app, k);
        return;
    }
    switch (k) {
        case 'A':
            set_a_point(app);
            break;
        case 'B':
            if (p.repeat_mode == REPEAT_A || p.repeat_mode == REPEAT_AB) set_b_point(app);
            break;
        case 'C':
            clear_or_fill(app);
            cue_first_step(app);
            break;
        case 'D':
            set_mode_timer(app);
            break;
        case 'E':
            edit_action(app);
            break;
        case 'F':
            toggle_full_screen(app);
            break;
        case 'G':
            toggle_programmed(app);
            cue_current_track(app);
            refresh_panel(app);
            break;
        case 'H':
            help_toggle(app);
            break;
        case 'I':
            toggle_intro(app);
            break;
        case 'J':
            jumble(app);
            cue_current_track(app);
            refresh_panel(app);
            break;
        case 'K':
            lookup_by_hand(app);
            break;
        case 'L':
            reload_disc(app);
            break;
        case 'M':
        case KEY_TAB:
            next_mode(app);
            break;
        case 'O':
            set_display_mode(app, MODE_TIMER);
            break;
        case 'P':
        case KEY_ENTER:
            play_key(app);
            break;
        case 'Q':
            ask_quit(app);
            break;
        case 'R':
            cycle_repeat(app);
            break;
        case 'S':
        case '.':
            stop_or_first(app);
            break;
        case 'T':
            cycle_time_display(app);
            break;
        case 'U':
            set_display_mode(app, MODE_UTILITY_HELP);
            break;
        case 'V':
            toggle_video(app);
            break;
        case 'W':
            write_key(app);
            break;
        case 'X':
            eject_or_close(app);
            break;
        case 'Y':
            toggle_stopwatch(app);
            break;
        case 'Z':
            set_event(app);
            break;
        case '+':
            next_track(app);
            break;
        case '-':
            previous_track(app);
            break;
        case ' ':
            pause_resume(app);
            break;
        case KEY_BACKSPACE:
            backspace_key(app);
            break;
        case '`':
            set_display_mode(app, MODE_UNIT_SCAN);
            break;
        case '~':
            reset_drive(app);
            break;
        case '!':
            if (disc_identified(app)) rename_named_files(app);
            show_disc_title(app);
            break;
        case '@':
            rename_placeholder_files(app);
            show_disc_title(app);
            break;
        case '#':
            set_display_mode(app, MODE_LYRICS);
            extract_album_lyrics(app);
            break;
        case '$':
            make_album(app);
            break;
        case '%':
            tape_dub(app);
            break;
        case '^':
            lyric_tracks_only(app);
            cue_first_step(app);
            refresh_panel(app);
            break;
        case '&':
            import_lyrics(app);
            break;
        case '*':
            export_lyrics(app);
            break;
        case '(':
            samples_archive(app, false);
            show_disc_title(app);
            break;
        case ')':
            samples_archive(app, true);
            show_disc_title(app);
            break;
        case '<':
            drive_down(app);
            break;
        case '>':
            drive_up(app);
            break;
        case '[':
            change_volume(app, -2);
            break;
        case ']':
            change_volume(app, 2);
            break;
        case '=':
            toggle_mute(app);
            break;
        case '/':
        case '\\':
            if (mode == MODE_CATALOG) next_catalog_type(app);
            break;
        case '?':
            print_command(app);
            break;
        case '|':
            cycle_bar(app);
            break;
        case ',':
            mode_timer_due_now(app);
            break;
        case '{':
            bar_delay_key(app, -1);
            break;
        case '}':
            bar_delay_key(app, 1);
            break;
        case ';':
            bar_samples_key(app, -1);
            break;
        case '\'':
            bar_samples_key(app, 1);
            break;
        case '"':
            bar_width_or_scope_option(app);
            break;
        case ':':
            bar_width_down_or_scope_delay_off(app);
            break;
        default:
            break;
    }
}

}  // namespace

// A failure that the user retries runs the key's command again, with the same key.
void dispatch_key(App& app) {
    if (app.player.key.size() == 1) trapped(app, [&] { dispatch_plain_key(app); });
}

namespace {
void dispatch_command_key(App& app) {
    PlayerState& p = app.player;
    int s = static_cast<uint8_t>(p.key[1]);
    // Some terminals keep F10 and Ctrl-Shift-F10 for their menus; these two arrive everywhere.
    if (s == SCAN_CTRL_F10 || s == SCAN_ALT_F10) s = SCAN_F10;
    if (p.display_mode == MODE_FONT_EDITOR) {
        font_editor_key(app, s);
        return;
    }
    if (s == SCAN_SHIFT_TAB) {
        previous_mode(app);
        return;
    }
    int chosen = -1;
    if (s >= SCAN_F1 && s <= SCAN_F10) chosen = s - 58;
    if (s == SCAN_F11 || s == SCAN_F12) chosen = s - 122;
    if (chosen >= 0) {
        switch_mode_timer_off(app);
        set_display_mode(app, chosen);
        return;
    }
    if (s == SCAN_ALT_E) {
        set_display_mode(app, MODE_FONT_EDITOR);
        return;
    }
    extended_command(app, s);
    if (p.quit) return;
    cursor_key(app, s);
}
}  // namespace

void dispatch_extended_key(App& app) {
    if (app.player.key.size() == 2) trapped(app, [&] { dispatch_command_key(app); });
}
