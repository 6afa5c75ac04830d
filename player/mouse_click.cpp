#include "player/mouse_click.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/system/unicode_text.hpp"
#include "cdrom/requests.hpp"
#include "config/config_screen.hpp"
#include "core/app.hpp"
#include "core/view_state.hpp"
#include "fonts/font_editor.hpp"
#include "library/catalog.hpp"
#include "library/playlist_edit.hpp"
#include "player/dispatch.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "player/timers.hpp"
#include "player/transport.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "utils/calendar.hpp"
#include "utils/mixer_screen.hpp"
#include "views/track_list_view.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr int LAST_COLUMN = 80;
constexpr int GRID_FIRST_COLUMN = 4, GRID_LAST_COLUMN = 77, GRID_CELLS_PER_ROW = 15;
constexpr size_t HOVER_WIDTH = 70;
constexpr int16_t MESSAGE_TRACK = 7, MESSAGE_TRANSPORT_CODES = 17, MESSAGE_PROGRAM_CODES = 19;
const std::string MODE_BAR_CODES = " -+";

// ---------------------------------------------------------------------------------------------
// What the clicks of subsystems still to come reach; each body is filled in with its subsystem.

// The configuration screen: its cursor to a row.
void move_config_cursor(App& app, int row) { select_configuration_row(app, row); }
// The catalog: a click on its left columns of the top row sorts; on another row it brings that
// entry to the top, where E and Delete act on it.
void catalog_select_or_sort(App& app, int r, int /*column*/) {
    if (r == 0) {
        sort_catalog(app);
    } else {
        app.catalog.first_line = static_cast<int16_t>(std::min<int>(app.catalog.first_line + r, app.lyrics.count));
        app.player.redraw = true;
    }
}
// The font editor, calendar and mixer handle the mouse themselves.
void utility_mouse(App& app) {
    if (app.player.display_mode == MODE_MIXER) mixer_screen(app, MIXER_CLICK);
    if (app.player.display_mode == MODE_CALENDAR) calendar_screen(app, CALENDAR_CLICK);
    if (app.player.display_mode == MODE_FONT_EDITOR) font_editor(app, FONT_EDITOR_CLICK);
}
// ---------------------------------------------------------------------------------------------

bool playing(const App& app) { return app.player.position.status & CD_STATUS_PLAYING; }

// The track list's arrow column: one line up (-1) or down (+1), while there is more to show.
// The list centres on the current track again the next time it is drawn in full.
void scroll_track_list(App& app, int direction) {
    ViewState& views = app.views;
    const int tracks = app.player.track_count, rows = app.layout.work_rows;
    const int first = views.first_line + direction;
    if (tracks <= rows || first < 1 || first + rows - 1 > tracks) return;
    views.first_line = static_cast<int16_t>(first);
    mouse_hide(app);
    for (int r = 0; r < rows; ++r)
        draw_track_line(app, static_cast<int16_t>(first + r), static_cast<int16_t>(app.layout.work_top + r));
    draw_scroll_arrows(app);
    mouse_show(app);
}

std::string upper_key(char c) { return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c)))); }

void click_row_1(App& app, int column) {
    PlayerState& p = app.player;
    if (column == 1) {
        p.key = "Q";
    } else if (column <= 7) {
        eject_or_close(app);
    } else if (column <= 72) {
        start_disc_title_edit(app);
    } else {
        p.key = p.full_screen ? "H" : "Z";
    }
}

void click_row_2(App& app, int column) {
    PlayerState& p = app.player;
    if (column <= 7) {
        p.key = "+";
    } else if (column <= 72) {
        start_track_title_edit(app);
    } else {
        p.key = playing(app) ? "." : "P";
    }
}

void click_bar(App& app, int column) {
    PlayerState& p = app.player;
    if (column == 1) {
        const int mode = p.display_mode - 1;
        set_display_mode(app, mode < 0 ? MODE_UTILITY_HELP : mode);
        return;
    }
    if (column == 2 || column == LAST_COLUMN - 1) {
        p.key = "|";
        return;
    }
    if (column == LAST_COLUMN) {
        const int mode = p.display_mode + 1;
        set_display_mode(app, mode > MODE_MIXER ? MODE_HELP : mode);
        return;
    }
    switch (p.bar_mode) {
        case BAR_TICKER:
            pause_resume(app);
            return;
        case BAR_LEVEL:
            return;
        case BAR_MODES:
            if (column >= 6) {
                set_display_mode(app, (column - 7) / 6 + 1);
            } else {
                p.key = bar_code_key(MODE_BAR_CODES, column);
            }
            return;
        default:
            p.bar_codes = bar_code_string(app, p.bar_mode);
            p.key = bar_code_key(p.bar_codes, column);
            return;
    }
}

void click_playlist(App& app, int row, int column) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    const int r = row - app.layout.work_top;
    if (column == 1 && list.programmed) {
        if (r == 0) p.key = extended_key(SCAN_LEFT);
        if (r == 1) p.key = extended_key(SCAN_RIGHT);
        return;
    }
    const int16_t n = playlist_entry_at(app, row, column);
    if (n == 0) return;
    const int16_t before = p.current_track;
    if (list.programmed) {
        if (n > list.step_count || static_cast<size_t>(n) >= list.steps.size()) return;
        list.current_step = n;
        p.current_track = list.steps[static_cast<size_t>(n)];
    } else {
        if (n > p.track_count) return;
        p.current_track = n;
    }
    if (p.current_track == before) return;
    p.selected_track = p.current_track;
    play_current(app);
}

void click_track_list(App& app, int row, int column) {
    PlayerState& p = app.player;
    const int r = row - app.layout.work_top;
    if (column == 1) {
        scroll_track_list(app, r == 0 ? -1 : 1);
        return;
    }
    const int16_t n = static_cast<int16_t>(r + app.views.first_line);
    if (n > p.track_count) return;
    if (column > 13) {
        start_titles_edit(app, n);
    } else if (app.playlist.programmed) {
        insert_step(app.playlist, n, p.current_track);
        cue_first_step(app);
        p.redraw = true;
    } else {
        p.current_track = n;
        // Repeat One and STP follow the track chosen, as with every other way of choosing it.
        p.selected_track = n;
        play_current(app);
    }
}

void click_config(App& app, int row, int column) {
    PlayerState& p = app.player;
    const int r = row - app.layout.work_top;
    if (r == app.layout.work_rows - 1) {
        p.key = "W";
        return;
    }
    if (r < 2 || r > 15) return;
    move_config_cursor(app, r - 1);
    p.key = extended_key(CONFIG_KEY_SELECT);
    if (column == 64) p.key = extended_key(SCAN_LEFT);
    if (column == 65) p.key = extended_key(SCAN_RIGHT);
}

void click_catalog(App& app, int row, int column) {
    PlayerState& p = app.player;
    const int r = row - app.layout.work_top;
    if (column == 1) {
        p.key = extended_key(r > 0 ? SCAN_DOWN : SCAN_UP);
    } else if (column <= 21) {
        catalog_select_or_sort(app, r, column);
    } else {
        p.key = "\\";
    }
}

void click_work_area(App& app, int row, int column) {
    switch (app.player.display_mode) {
        case MODE_CD_INFO:
            click_track_list(app, row, column);
            return;
        case MODE_LYRICS:
            set_display_mode(app, MODE_KARAOKE);
            return;
        case MODE_KARAOKE:
            set_display_mode(app, MODE_LYRICS);
            return;
        case MODE_TRACK:
            set_display_mode(app, MODE_CD_TITLE);
            return;
        case MODE_CD_TITLE:
            set_display_mode(app, MODE_TRACK);
            return;
        case MODE_FREQ_BARS:
            set_display_mode(app, MODE_SCOPE);
            return;
        case MODE_SCOPE:
            set_display_mode(app, MODE_FREQ_BARS);
            return;
        case MODE_CONFIG:
            click_config(app, row, column);
            return;
        case MODE_CATALOG:
            click_catalog(app, row, column);
            return;
        case MODE_FONT_EDITOR:
        case MODE_CALENDAR:
        case MODE_MIXER:
            utility_mouse(app);
            return;
        default:
            click_playlist(app, row, column);
            return;
    }
}

struct PanelZone {
    int first_r, last_r, first_column, last_column;
    const char* key;
};

// The panel's click zones by panel row (0 = the progress bar) and columns; the first match
// counts. The zones of the large digits reach down to the last row, where F takes the rest of
// the left part.
constexpr PanelZone PANEL_ZONES[] = {
    {0, 0, 1, 1, "-"},   {0, 0, 80, 80, "+"}, {1, 4, 1, 5, "G"},   {1, 4, 7, 11, "-"},  {1, 4, 12, 17, "+"},
    {1, 2, 20, 26, "T"}, {3, 4, 20, 26, "I"}, {1, 4, 28, 39, "A"}, {1, 4, 40, 44, "R"}, {1, 4, 45, 56, "B"},
    {4, 4, 1, 58, "F"},  {1, 1, 59, 59, "F"}, {2, 2, 71, 71, "V"}, {3, 3, 59, 64, "="}, {3, 3, 65, 66, "["},
    {3, 3, 67, 69, "]"}, {3, 3, 70, 80, "R"}, {4, 4, 59, 64, "H"}, {4, 4, 65, 80, "M"},
};

// The track frame under a column of the progress bar (columns 2..79 span the track).
int32_t progress_frames(const App& app, int column) {
    return static_cast<int32_t>(round_half_even(static_cast<double>(app.player.track_length) * (column - 2) / 78.0));
}

void click_panel(App& app, int row, int column) {
    PlayerState& p = app.player;
    const int r = row - app.layout.panel_row;
    if (r == 0 && column >= 2 && column <= LAST_COLUMN - 1) {
        search_to(app, p.track_start + progress_frames(app, column), true);
        return;
    }
    for (const PanelZone& zone : PANEL_ZONES) {
        if (r >= zone.first_r && r <= zone.last_r && column >= zone.first_column && column <= zone.last_column) {
            p.key = zone.key;
            return;
        }
    }
}
}  // namespace

std::string bar_code_string(const App& app, int16_t bar_mode) {
    switch (bar_mode) {
        case BAR_MODES:
            return MODE_BAR_CODES;
        case BAR_TRANSPORT:
            return message_text(app.messages, MESSAGE_TRANSPORT_CODES);
        case BAR_PROGRAM:
            return message_text(app.messages, MESSAGE_PROGRAM_CODES);
        default:
            return "";
    }
}

std::string bar_code_key(const std::string& codes, int column) {
    const int at = column - 3;  // 0-based index of code position column - 2
    if (at < 0 || at >= static_cast<int>(codes.size())) return "";
    int sign = -1;
    for (int back = 0; back <= 2 && sign < 0; ++back)
        if (at - back >= 0 && codes[static_cast<size_t>(at - back)] == '@') sign = at - back;
    if (sign < 0) return upper_key(codes[static_cast<size_t>(at)]);
    const std::string digits = codes.substr(static_cast<size_t>(sign + 1), 2);
    if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isdigit(static_cast<unsigned char>(digits[1])))
        return "";
    return extended_key((digits[0] - '0') * 10 + (digits[1] - '0'));
}

int16_t playlist_entry_at(const App& app, int row, int column) {
    const int r = row - app.layout.work_top;
    if (r < 0 || column < GRID_FIRST_COLUMN || column > GRID_LAST_COLUMN) return 0;
    return static_cast<int16_t>(GRID_CELLS_PER_ROW * (r / 2) + (column - 3) / 5 + 1);
}

void playlist_hover(App& app) {
    const PlayerState& p = app.player;
    const PlayList& list = app.playlist;
    const int16_t n = playlist_entry_at(app, p.mouse_row, p.mouse_column);
    int16_t track = -1;
    if (n > 0 && list.programmed && n <= list.step_count && static_cast<size_t>(n) < list.steps.size())
        track = list.steps[static_cast<size_t>(n)];
    if (n > 0 && !list.programmed && n <= p.track_count) track = n;
    std::string text;
    if (track >= 0 && static_cast<size_t>(track) < app.disc.track_titles.size())
        text = message_text(app.messages, MESSAGE_TRACK) + trim_right(number_text(track)) + "; " +
               app.disc.track_titles[static_cast<size_t>(track)];
    text = fit_to_columns(text, HOVER_WIDTH);
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(app.layout.work_top + app.layout.work_rows - 1), 4, text);
}

void progress_hover(App& app) {
    const int column = app.player.mouse_column;
    if (column < 2 || column > LAST_COLUMN - 1) return;
    const int32_t f = progress_frames(app, column);
    const int32_t minutes = f / 4500;
    const int32_t seconds = static_cast<int32_t>(round_half_even((f - 4500.0 * minutes) / 75.0));
    screen_color(app.screen, 7, 0);
    print_at(app.screen, app.layout.panel_row, 75, format_mm_ss(minutes, seconds));
}

void mouse_click(App& app) {
    PlayerState& p = app.player;
    const ScreenLayout& layout = app.layout;
    const int row = p.mouse_row, column = p.mouse_column, buttons = p.mouse_buttons;
    // The scroll columns repeat while held: a click there is acted on again on every pass.
    if (!(column == 1 && row > 3 && p.display_mode != MODE_PLAYLIST)) wait_mouse_release(app);
    if (row == layout.screen_lines && column == LAST_COLUMN) {
        p.key = "F";
        return;
    }
    const bool right = (buttons & MOUSE_RIGHT) != 0;
    if (right && row != 3) {
        p.key = "M";
        return;
    }
    if (!right && (buttons & MOUSE_MIDDLE) != 0) {
        p.key = extended_key(SCAN_SHIFT_TAB);
        return;
    }
    if (row == 1) {
        click_row_1(app, column);
    } else if (row == 2) {
        click_row_2(app, column);
    } else if (row == 3) {
        click_bar(app, right ? 2 : column);
    } else if (row >= layout.work_top && row < layout.work_top + layout.work_rows) {
        click_work_area(app, row, column);
    } else if (!p.full_screen && row >= layout.panel_row && row <= layout.panel_row + 4) {
        click_panel(app, row, column);
    }
}

void read_pointer_input(App& app) {
    PlayerState& p = app.player;
    const uint8_t combination = read_joystick_buttons(app);
    if (combination > 0) {
        const std::string& joy = app.settings.joy;
        p.key = combination <= joy.size() ? upper_key(joy[combination - 1u]) : "";
    }
    if (!p.mouse_present || screen_blanked(app)) return;
    const MouseState mouse = mouse_status(app);
    p.mouse_row = mouse.row;
    p.mouse_column = mouse.column;
    p.mouse_buttons = mouse.buttons;
    mouse_hide(app);
    if (p.display_mode == MODE_PLAYLIST && p.mouse_row >= app.layout.work_top) playlist_hover(app);
    if (!p.full_screen && p.mouse_row == app.layout.panel_row) progress_hover(app);
    if (p.mouse_buttons != 0) mouse_click(app);
    mouse_show(app);
}
