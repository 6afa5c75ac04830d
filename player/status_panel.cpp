#include "player/status_panel.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "fonts/font_commands.hpp"
#include "library/lyrics_file.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "player/drive_note.hpp"
#include "player/level_meter.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr uint8_t SMALL_BLOCK = 254;
constexpr uint8_t DOUBLE_RULE = 205;
constexpr uint8_t SINGLE_RULE = 196;
constexpr int16_t OPEN_TRAY_SLOT = 9;
// Rows 1 and 2 hold 64 cells of titles, from column 8 to the clock and the play state.
constexpr size_t TITLE_WIDTH = 64;

int16_t panel(const App& app, int offset) { return static_cast<int16_t>(app.layout.panel_row + offset); }

void put(App& app, int row, int column, int colour, std::string_view text) {
    screen_foreground(app.screen, colour);
    print_at(app.screen, static_cast<int16_t>(row), static_cast<int16_t>(column), text);
}

std::string padded(const std::string& text, size_t width) {
    return fit_to_columns(text, static_cast<int>(width));
}

std::string five_digits(int32_t value) {
    std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return digits.substr(digits.size() - 5);
}

std::string two_digits(int16_t value) {
    const std::string digits = std::to_string(value + 100);
    return digits.substr(digits.size() - 2);
}

bool disc_identified(const App& app) { return !app.disc.idnum.empty(); }

std::string mode_name(const App& app) {
    if (app.player.display_mode < 0 || app.player.display_mode > 16) return "       ";
    return message_slot(app.messages, 12, 7, app.player.display_mode);
}

// The panel's two fields of large text: the track number and the time. Each ends before the
// labels right of it, however wide a font's glyphs are.
constexpr int16_t TRACK_FIELD_COLUMN = 7, TRACK_FIELD_RIGHT = 19;
constexpr int16_t TIME_FIELD_COLUMN = 28, TIME_FIELD_RIGHT = 58;
constexpr int LARGE_ROWS = 4;

void blank_large_field(App& app, int16_t column, int16_t right) {
    screen_color(app.screen, 7, 0);
    const std::string blank(static_cast<size_t>(right - column + 1), ' ');
    for (int r = 1; r <= LARGE_ROWS; ++r) print_at(app.screen, panel(app, r), column, blank);
}

// After a font load both fields are drawn afresh on blanks: what a wider font left there goes.
void follow_font_load(App& app) {
    PlayerState& p = app.player;
    if (app.font.generation == p.shown_font) return;
    if (p.shown_font != 0) {
        blank_large_field(app, TRACK_FIELD_COLUMN, TRACK_FIELD_RIGHT);
        blank_large_field(app, TIME_FIELD_COLUMN, TIME_FIELD_RIGHT);
        p.shown_track = -1;
        p.shown_time_text.clear();
    }
    p.shown_font = app.font.generation;
}

void draw_large(App& app, int16_t column, int16_t right, std::string_view text, int colour) {
    screen_color(app.screen, colour, 0);
    big_text(app.screen, app.font, panel(app, 1), static_cast<int16_t>(-column), right, 0, text);
}

void draw_track_number(App& app) {
    draw_large(app, TRACK_FIELD_COLUMN, TRACK_FIELD_RIGHT, two_digits(app.player.current_track), 4);
}

// The time value of the panel for the selected time display.
std::string time_value(const App& app) {
    const PlayerState& p = app.player;
    const CdPosition& pos = p.position;
    int16_t m = 0, s = 0, f = 0;
    switch (p.time_display) {
        case 1: return format_mm_ss(pos.track_min, pos.track_sec);
        case 2: frames_to_msf(p.track_end - pos.disc_frames, m, s, f); return format_mm_ss(m, s);
        case 3: return format_mm_ss(pos.disc_min, pos.disc_sec);
        case 4: frames_to_msf(disc_end(app) - pos.disc_frames, m, s, f); return format_mm_ss(m, s);
        case 5: return five_digits(p.track_offset);
        default: return five_digits(p.track_end - pos.disc_frames);
    }
}

// Row 2's play state, when the flags or the mode changed since it was drawn.
void draw_play_state(App& app) {
    PlayerState& p = app.player;
    // The open tray has a slot of its own, past those the flags index.
    const int16_t state = static_cast<int16_t>(p.position.status & CD_STATUS_DOOR_OPEN ? OPEN_TRAY_SLOT : p.position.status & 7);
    if (state == p.shown_state && p.shown_mode == p.display_mode) return;
    p.shown_state = state;
    put(app, 2, 73, state == 5 ? 30 : 14, message_slot(app.messages, 9, 8, state));
    screen_color(app.screen, 7, 0);
}

void draw_mouse_bar(App& app) {
    const int16_t bar = app.player.bar_mode;
    if (bar < BAR_MODES || bar > BAR_PROGRAM) return;
    static constexpr int16_t PICTURES[] = {0, 15, 16, 18};
    screen_color(app.screen, 0, 3);
    print_at(app.screen, 3, 3, message_text(app.messages, PICTURES[bar]));
    const int16_t mode = app.player.display_mode;
    if (bar == BAR_MODES && mode >= 1 && mode <= 12) {
        const std::string& picture = message_text(app.messages, 15);
        const std::string_view piece = cluster_substr(picture, static_cast<size_t>(6 * mode + 1 - 3), 5);
        screen_color(app.screen, 15, 3);
        if (!piece.empty()) print_at(app.screen, 3, static_cast<int16_t>(6 * mode + 1), piece);
    }
    screen_color(app.screen, 7, 0);
}

// A font file's command brings the character shapes its glyphs are drawn with; it runs as a
// program of the user's system (no shell), and what it prints is kept off the screen.
void run_font_command(App& app, const std::string& command) {
    std::vector<std::string> words = split_command_words(command);
    if (words.empty() || !font_command_allowed(app, command)) return;
    app.dev.commands.run_quietly(words);
}
}  // namespace

void show_disc_title(App& app) {
    const std::string& title = app.disc.disc_title;
    put(app, 1, 8, 7, padded(title, TITLE_WIDTH));
    // Without a disc the track title's row is free: what row 1 cannot hold (why there is no
    // disc, naming a long path) goes on there rather than under the clock.
    if (!disc_identified(app))
        put(app, 2, 8, 7, padded(title.substr(cut_to_columns(title, static_cast<int>(TITLE_WIDTH)).size()), TITLE_WIDTH));
}

void show_entry(App& app) {
    if (app.player.entry.empty()) {
        clear_entry(app);
        return;
    }
    screen_color(app.screen, 31, 0);
    print_at(app.screen, app.layout.screen_lines, 1, app.player.entry.substr(0, 2) + "?");
    screen_color(app.screen, 7, 0);
}

void clear_entry(App& app) {
    app.player.entry.clear();
    screen_color(app.screen, 7, 0);
    print_at(app.screen, app.layout.screen_lines, 1, "   ");
}

void refresh_panel(App& app) {
    if (app.player.full_screen) return;
    const PlayerState& p = app.player;
    put(app, panel(app, 2), 79, 15, p.drive_letter);
    put(app, panel(app, 3), 66, 15, format_template("##", p.volume > 99 ? 99 : p.volume));
    put(app, panel(app, 3), 77, 15, message_slot(app.messages, 8, 3, p.repeat_mode));
    put(app, panel(app, 1), 20, 15, message_slot(app.messages, 10, 7, p.time_display - 1));
    put(app, panel(app, 2), 20, 15, message_slot(app.messages, 11, 7, p.time_display - 1));
    put(app, app.layout.screen_lines, 73, 15, mode_name(app));
    put(app, panel(app, 3), 22, 19, message_slot(app.messages, 13, 5, p.intro_on ? 1 : 0));
    put(app, panel(app, 2), 1, 3, message_slot(app.messages, 14, 5, app.playlist.programmed ? 1 : 0));
    screen_color(app.screen, 7, 0);
    show_entry(app);
}

void draw_frame(App& app) {
    const std::string small_block = cp437_glyph(SMALL_BLOCK);
    put(app, 1, 1, 4, small_block);
    put(app, 1, 2, 15, "DISC: ");
    put(app, 2, 1, 15, "TRACK: ");
    put(app, 3, 1, 2, RULE_LINE);
    if (app.player.mouse_present) {
        put(app, 3, 1, 2, "<|");
        put(app, 3, 79, 2, "|>");
    }
    draw_mouse_bar(app);
    show_disc_title(app);
    app.player.shown_tick = 0;
    if (app.player.full_screen) return;
    for (int k = 0; k < 4; ++k) put(app, panel(app, 1 + k), 59, 7, message_text(app.messages, static_cast<int16_t>(3 + k)));
    put(app, panel(app, 1), 59, 15, small_block);
    put(app, panel(app, 1), 1, 15, message_text(app.messages, 7));
    // The length the drive last read may be of a disc that has gone since.
    if (disc_identified(app))
        put(app, panel(app, 2), 64, 15, format_mm_ss(app.player.position.disc_len_min, app.player.position.disc_len_sec));
    put(app, panel(app, 0), 1, 2, RULE_LINE);
    app.player.shown_bar = -1;
    app.player.shown_time_text.clear();
    refresh_panel(app);
}

void draw_frame_cleared(App& app) {
    screen_color(app.screen, 7, 0);
    screen_clear(app.screen);
    draw_frame(app);
}

void show_play_state(App& app) {
    PlayerState& p = app.player;
    app.screen.cursor_visible = false;
    screen_color(app.screen, 15, 0);
    if (p.full_screen) {
        print_at(app.screen, 1, 73, message_text(app.messages, 39));
    } else {
        const std::string clock = app.dev.clock.time_of_day();
        if (clock != p.shown_clock) {
            print_at(app.screen, 1, 73, clock);
            p.shown_clock = clock;
        }
    }
    draw_play_state(app);
}

void refresh_play_state(App& app) {
    PlayerState& p = app.player;
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    p.shown_state = -1;
    draw_play_state(app);
}

void show_track_change(App& app) {
    PlayerState& p = app.player;
    if (!disc_identified(app)) return;
    if (!p.redraw && p.shown_track == p.current_track) return;
    const int16_t track = p.current_track >= 0 && p.current_track <= 100 ? p.current_track : 0;
    put(app, 2, 8, 7, padded(app.disc.track_titles[static_cast<size_t>(track)], 64));
    if (app.lyrics.lyrics_track != p.current_track && app.lyrics.lyrics_track != LYRICS_CATALOG)
        load_track_lyrics(app, app.lyrics, app.lyric_view);
    if (!p.full_screen) {
        draw_track_number(app);
        put(app, panel(app, 1), 75, 15, format_mm_ss(p.position.track_len_min, p.position.track_len_sec));
        // Six columns: a hundredth step takes three digits, and a shorter number covers them.
        const int16_t step = app.playlist.current_step;
        put(app, panel(app, 3), 1, 3,
            !app.playlist.programmed ? "      " : step >= 100 ? format_template("Stp###", step) : format_template("Stp##", step) + " ");
    }
    screen_color(app.screen, 7, 0);
}


void show_open_tray(App& app) {
    DiscRecord& disc = app.disc;
    disc.disc_title.clear();
    for (std::string& title : disc.track_titles) title.clear();
    show_disc_title(app);
    put(app, 2, 8, 7, std::string(64, ' '));
    if (app.player.full_screen) return;
    // The track's and the disc's lengths were the last disc's: their templates stand empty.
    put(app, panel(app, 1), 59, 7, message_text(app.messages, 3));
    put(app, panel(app, 1), 59, 15, cp437_glyph(SMALL_BLOCK));
    put(app, panel(app, 2), 59, 7, message_text(app.messages, 4));
    refresh_panel(app);
}

void update_status(App& app) {
    PlayerState& p = app.player;
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    show_drive_note(app);
    p.track_offset = p.position.disc_frames - p.track_start;
    if (p.bar_mode == BAR_TICKER) {
        put(app, 3, p.shown_tick + 3, 2, cp437_glyph(DOUBLE_RULE));
        p.shown_tick = static_cast<int16_t>(((p.position.disc_frame % 75) + 75) % 75);
        put(app, 3, p.shown_tick + 3, 10, cp437_glyph(DOUBLE_RULE));
    }
    if (p.bar_mode == BAR_LEVEL) draw_level_meter(app);
    screen_color(app.screen, 7, 0);
    if (p.full_screen) return;
    follow_font_load(app);
    // The large time is a font's worth of cells: drawn again only when it changed (with its
    // colour) or the panel is drawn afresh.
    const std::string time = disc_identified(app) ? time_value(app) : "No Disc";
    const std::string shown = time + static_cast<char>(disc_identified(app) ? 15 - p.time_display : 7);
    if (disc_identified(app) && p.shown_track != p.current_track) draw_track_number(app);
    if (p.redraw || shown != p.shown_time_text) {
        p.shown_time_text = shown;
        if (disc_identified(app)) {
            draw_large(app, TIME_FIELD_COLUMN, TIME_FIELD_RIGHT, time, 15 - p.time_display);
        } else {
            draw_large(app, TRACK_FIELD_COLUMN, TRACK_FIELD_RIGHT, "No", 7);
            draw_large(app, TIME_FIELD_COLUMN, TIME_FIELD_RIGHT, "Disc", 7);
        }
    }
    double fraction = static_cast<double>(p.track_offset) / (static_cast<double>(p.track_length) + 1);
    if (fraction < 0 || fraction > 1) fraction = 0;
    put(app, panel(app, 1), 67, 15, format_template("###", std::lround(fraction * 100)));
    const int16_t bar = static_cast<int16_t>(std::lround(fraction * 75));
    if (bar != p.shown_bar || p.redraw) {
        p.shown_bar = bar;
        // Built in place: the bar moves while the disc plays, and a pass allocates nothing.
        std::array<char, 3 * 80> row{};
        const auto done = static_cast<size_t>(bar);
        size_t used = 0;
        const auto add = [&row, &used](std::string_view text, size_t times) {
            for (size_t k = 0; k < times; ++k, used += text.size()) std::copy(text.begin(), text.end(), row.begin() + used);
        };
        const Cell double_rule(DOUBLE_RULE), single_rule(SINGLE_RULE);
        add("<|", 1);
        add(double_rule.glyph(), done);
        add("O", 1);
        put(app, panel(app, 0), 1, 10, std::string_view(row.data(), used));
        used = 0;
        add(single_rule.glyph(), 75 - done);
        add("|>", 1);
        screen_foreground(app.screen, 2);
        screen_print(app.screen, std::string_view(row.data(), used));
    }
    screen_color(app.screen, 7, 0);
}

void set_screen_height(App& app) {
    PlayerState& p = app.player;
    int16_t lines = 25;
    std::string command = app.font.normal_command;
    if (p.alt_video == 1) {
        const int16_t video = setting(app.settings, SET_VIDEO);
        if (video == 1) lines = 43;
        if (video == 2) lines = 50;
        command = app.font.alt_command;
    }
    const bool shown = app.dev.display.request_rows(lines);
    if (!shown) {
        // Stay at a height the terminal can show, then report it.
        p.alt_video = 0;
        lines = 25;
    }
    if (lines != app.screen.rows) screen_set_rows(app.screen, lines);
    if (shown && app.font.from_file) run_font_command(app, command);
    app.layout.screen_lines = lines;
    app.layout.panel_row = static_cast<int16_t>(lines - 4);
    app.layout.work_rows = static_cast<int16_t>(lines - 4 * (1 - p.full_screen) - app.layout.work_top);
    request_refresh(app);
    draw_frame_cleared(app);
    if (!shown) throw TrapError(ERR_ILLEGAL_CALL, LOCATION_VIDEO_MODE);
}

void toggle_full_screen(App& app) {
    PlayerState& p = app.player;
    if (p.full_screen == 0) {
        p.full_screen = 1;
        app.layout.work_rows = static_cast<int16_t>(app.layout.screen_lines - app.layout.work_top + 1);
        clear_work_area(app.screen, app.layout, app.font, app.player, "");
    } else {
        clear_work_area(app.screen, app.layout, app.font, app.player, "");
        p.full_screen = 0;
        app.layout.work_rows = static_cast<int16_t>(app.layout.screen_lines - app.layout.work_top - 4);
    }
    p.shown_track = -1;
    request_refresh(app);
    draw_frame_cleared(app);
}
