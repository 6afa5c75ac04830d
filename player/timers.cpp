#include "player/timers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "player/main_loop.hpp"
#include "player/transport.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr int16_t MSG_SET_EVENT = 21, MSG_EVENT_HELP = 22, MSG_COUNTDOWN_HELP = 23, MSG_EVENT_TIME = 24,
                  MSG_EVENT_MESSAGE = 25, MSG_EVENT_TRACK = 26, MSG_EVENT_MODE = 27, MSG_DISPLAY_TIMER = 28,
                  MSG_DISPLAY_TIMER_HELP = 29, MSG_INTERVAL = 30, MSG_MODE_LIST = 31;
constexpr const char* BAD_EVENT_TIME = "Not a time: type HH:MM:SS, or -seconds for a countdown (Esc: as it was).";
constexpr int BAD_TIME_COLOUR = 12;
constexpr int16_t TIME_WIDTH = 8, MESSAGE_WIDTH = 60, NUMBER_WIDTH = 2, INTERVAL_WIDTH = 5, LIST_WIDTH = 50;
constexpr int16_t LAST_EVENT_MODE = MODE_UTILITY_HELP;
constexpr double MESSAGE_SECONDS_STOPWATCH = 5, MESSAGE_SECONDS = 1, BLANK_TITLE_SECONDS = 1;
constexpr int16_t BLANK_STEP = 2, BLANK_MOST = 30;
constexpr double BLANK_MOVE_SECONDS = 4.0;
// Bits 0..4 of the keyboard flags: either Shift, Ctrl, Alt, Scroll Lock.
constexpr uint8_t WAKING_SHIFT_FLAGS = 0x1F;
constexpr int BLANK_TEXT_COLUMNS = 65;
// How often the panel moves while a message is held on the screen.
constexpr double HOLD_STEP_SECONDS = 0.25;

bool is_countdown(std::string_view event_time) { return numeric_value(event_time) < 0; }

int16_t to_int16(double value) {
    return static_cast<int16_t>(std::clamp<int64_t>(round_half_even(value), INT16_MIN, INT16_MAX));
}

// BASIC's STR$ of a whole number: a blank for the sign, no trailing blank.
std::string plain_number(int value) { return trim_right(number_text(value)); }

// Keeps what is on the screen for `seconds` while the panel goes on moving; keys typed
// meanwhile wait for the main loop.
void hold_screen(App& app, double seconds) {
    const double until = app.dev.clock.now() + seconds;
    while (true) {
        pass_status(app);
        app.dev.display.present(app.screen);
        const double left = until - app.dev.clock.now();
        if (left <= 0) return;
        app.dev.clock.sleep(std::min(left, HOLD_STEP_SECONDS));
    }
}

bool escaped(const App& app) { return app.editor.editor_exit == EXIT_ESC; }

// The number typed in a field for `value`, read back.
int16_t edit_number(App& app, int16_t row, int16_t width, int16_t prompt, int16_t value) {
    std::string text = plain_number(value);
    line_editor(app, row, 2, width, message_text(app.messages, prompt), text);
    return to_int16(numeric_value(text));
}

// Reads one or two digits from `text` at `at`, as part of a time of day.
bool two_digits(std::string_view text, size_t& at, int& value, bool one_allowed) {
    size_t digits = 0;
    value = 0;
    while (at < text.size() && digits < 2 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at, ++digits;
    }
    return digits == 2 || (one_allowed && digits == 1);
}

// The text of the blanked screen: the track and its elapsed time, somewhere new.
void move_blank_text(App& app) {
    TextScreen& screen = app.screen;
    const PlayerState& p = app.player;
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    const int row = 1 + static_cast<int>(round_half_even(fraction(app.random) * (app.layout.screen_lines - 2)));
    const int column = 1 + static_cast<int>(round_half_even(fraction(app.random) * BLANK_TEXT_COLUMNS));
    const uint8_t foreground = screen.foreground, background = screen.background;
    screen_set_active_page(screen, 1);
    screen_set_visible_page(screen, 1);
    screen_color(screen, 7, 0);
    screen_clear(screen);
    print_at(screen, static_cast<int16_t>(row), column,
             number_text(p.current_track) + "- " + format_mm_ss(p.position.track_min, p.position.track_sec));
    screen_set_active_page(screen, 0);
    screen_color(screen, foreground, background);
}
}  // namespace

std::string event_time_text(std::string_view typed) {
    const std::string trimmed = trim_right(typed);
    const size_t first = trimmed.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::string text = trimmed.substr(first);
    if (is_countdown(text)) return text;
    size_t at = 0;
    int hours = 0, minutes = 0, seconds = 0;
    if (!two_digits(text, at, hours, true) || at >= text.size() || text[at++] != ':') return "";
    if (!two_digits(text, at, minutes, false)) return "";
    if (at < text.size()) {
        if (text[at++] != ':' || !two_digits(text, at, seconds, false)) return "";
    }
    if (at != text.size() || hours > 23 || minutes > 59 || seconds > 59) return "";
    char normal[40];
    std::snprintf(normal, sizeof normal, "%02d:%02d:%02d", hours, minutes, seconds);
    return normal;
}

void set_event(App& app) {
    TimerState& t = app.timers;
    const ScreenLayout& layout = app.layout;
    const auto row = [&](int offset) { return static_cast<int16_t>(layout.work_top + offset); };
    std::string time = t.event_time.empty() ? app.dev.clock.time_of_day() : t.event_time;
    clear_work_area(app.screen, layout, app.font, app.player, message_text(app.messages, MSG_SET_EVENT));
    print_at(app.screen, row(5), 2, message_text(app.messages, MSG_EVENT_HELP));
    print_at(app.screen, row(6), 2, message_text(app.messages, MSG_COUNTDOWN_HELP));
    while (true) {
        line_editor(app, row(8), 2, TIME_WIDTH, message_text(app.messages, MSG_EVENT_TIME), time);
        // Esc leaves everything as it was, a pending event included.
        if (escaped(app)) return;
        // An emptied field cancels the pending event.
        if (time.empty()) {
            t.event_time.clear();
            return;
        }
        const std::string normal = event_time_text(time);
        if (!normal.empty()) {
            time = normal;
            break;
        }
        // A time that no clock shows would never fire: say so, and let it be typed again.
        screen_color(app.screen, BAD_TIME_COLOUR, 0);
        print_at(app.screen, row(9), 2, BAD_EVENT_TIME);
        screen_color(app.screen, 7, 0);
    }
    print_at(app.screen, row(9), 1, BLANK_LINE);

    std::string message = t.event_message;
    line_editor(app, row(10), 2, MESSAGE_WIDTH, message_text(app.messages, MSG_EVENT_MESSAGE), message);
    if (escaped(app)) return;
    const int16_t track = edit_number(app, row(11), NUMBER_WIDTH, MSG_EVENT_TRACK, t.event_track);
    if (escaped(app)) return;
    int16_t mode = edit_number(app, row(12), NUMBER_WIDTH, MSG_EVENT_MODE, t.event_mode);
    if (escaped(app)) return;
    if (mode < 0 || mode > LAST_EVENT_MODE) mode = 0;

    t.event_time = time;
    t.event_message = message;
    t.event_track = track;
    t.event_mode = mode;
    if (is_countdown(time)) {
        t.timer_value = -(std::floor(app.dev.clock.now()) - numeric_value(time));
        set_display_mode(app, MODE_TIMER);
    }
}

bool event_due(App& app) {
    const TimerState& t = app.timers;
    if (t.event_time.empty()) return false;
    if (is_countdown(t.event_time)) return t.timer_value < 0 && std::floor(app.dev.clock.now()) >= -t.timer_value;
    return app.dev.clock.time_of_day() == t.event_time;
}

void fire_event(App& app) {
    TimerState& t = app.timers;
    PlayerState& p = app.player;
    if (t.event_track > 0) {
        p.current_track = t.event_track;
        // Repeat One and STP follow the track the event chose, as with any other choice.
        p.selected_track = t.event_track;
        play_current(app);
    } else if (t.event_track < 0) {
        stop_play(app);
    }
    if (t.event_mode > 0) set_display_mode(app, t.event_mode);
    if (!t.event_message.empty()) {
        clear_work_area(app.screen, app.layout, app.font, p, t.event_message);
        hold_screen(app, t.timer_value > 0 ? MESSAGE_SECONDS_STOPWATCH : MESSAGE_SECONDS);
    }
    request_refresh(app);
    t.event_time.clear();
}

void toggle_stopwatch(App& app) {
    TimerState& t = app.timers;
    // Y during a countdown cancels its event: it is no longer pending anywhere.
    if (t.timer_value < 0 && is_countdown(t.event_time)) t.event_time.clear();
    t.timer_value = t.timer_value == 0 ? app.dev.clock.now() : 0;
    // The timer's title says which of the two it is.
    if (app.player.display_mode == MODE_TIMER) request_refresh(app);
}

void set_mode_timer(App& app) {
    TimerState& t = app.timers;
    const ScreenLayout& layout = app.layout;
    clear_work_area(app.screen, layout, app.font, app.player, message_text(app.messages, MSG_DISPLAY_TIMER));
    print_at(app.screen, static_cast<int16_t>(layout.work_top + 6), 2, message_text(app.messages, MSG_DISPLAY_TIMER_HELP));
    std::string seconds = plain_number(t.mode_timer_seconds);
    line_editor(app, static_cast<int16_t>(layout.work_top + 9), 2, INTERVAL_WIDTH, message_text(app.messages, MSG_INTERVAL),
                seconds);
    const double value = numeric_value(seconds);
    if (escaped(app) || value < 1) {
        t.mode_timer_seconds = 0;
        return;
    }
    t.mode_timer_seconds = static_cast<int32_t>(round_half_even(value));
    std::string list = t.mode_list;
    line_editor(app, static_cast<int16_t>(layout.work_top + 10), 2, LIST_WIDTH, message_text(app.messages, MSG_MODE_LIST),
                list);
    t.mode_list = to_upper(list);
    if (t.mode_list.size() < 2) t.mode_timer_seconds = 0;
    // The first switch comes on the next pass.
    t.mode_timer_clock = app.dev.clock.now() - t.mode_timer_seconds;
}

void mode_timer_step(App& app) {
    TimerState& t = app.timers;
    const double now = app.dev.clock.now();
    if (t.mode_timer_seconds <= 0 || now - t.mode_timer_clock < t.mode_timer_seconds) return;
    if (app.disc.idnum.empty() || t.mode_list.empty()) return;
    t.mode_timer_clock = static_cast<double>(round_half_even(now));
    ++t.mode_list_index;
    if (t.mode_list_index > static_cast<int>(t.mode_list.size()) || t.mode_list_index < 1) t.mode_list_index = 1;
    const auto c = static_cast<unsigned char>(t.mode_list[static_cast<size_t>(t.mode_list_index - 1)]);
    int mode = c - '0';
    // A blank, or anything below "0", is no mode: the view stays for this turn.
    if (mode < 0) return;
    if (mode > 9) mode = c - 'A' + 10;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    set_display_mode(app, mode);
}

void mode_timer_due_now(App& app) {
    TimerState& t = app.timers;
    t.mode_timer_clock = app.dev.clock.now() - t.mode_timer_seconds;
}

void step_blank_minutes(App& app) {
    TimerState& t = app.timers;
    t.blank_minutes = static_cast<int16_t>(t.blank_minutes + BLANK_STEP);
    if (t.blank_minutes > BLANK_MOST) t.blank_minutes = 0;
    clear_work_area(app.screen, app.layout, app.font, app.player,
                    "Blank: " + std::to_string(t.blank_minutes) + " min");
    t.blank_clock = app.dev.clock.now();
    hold_screen(app, BLANK_TITLE_SECONDS);
}

double timers_due_in(App& app) {
    const TimerState& t = app.timers;
    const double now = app.dev.clock.now();
    double due = 24 * 3600;
    if (!t.event_time.empty() && is_countdown(t.event_time) && t.timer_value < 0) due = std::min(due, -t.timer_value - now);
    if (t.mode_timer_seconds > 0) due = std::min(due, t.mode_timer_clock + t.mode_timer_seconds - now);
    if (t.blank_minutes > 0)
        due = std::min(due, t.blank_active ? t.blank_move_clock + BLANK_MOVE_SECONDS - now
                                           : t.blank_clock + 60.0 * t.blank_minutes - now);
    return std::max(due, 0.0);
}

void blanker_step(App& app) {
    TimerState& t = app.timers;
    PlayerState& p = app.player;
    if (t.blank_minutes == 0) return;
    const double now = app.dev.clock.now();
    if (!t.blank_active) {
        // A key on this pass is use: the time without keys starts again.
        if (!p.key.empty() || now - t.blank_clock <= 60.0 * t.blank_minutes) {
            if (!p.key.empty()) t.blank_clock = now;
            return;
        }
        t.blank_active = true;
        t.blank_move_clock = now - BLANK_MOVE_SECONDS - 1;
    }
    if (now - t.blank_move_clock > BLANK_MOVE_SECONDS) {
        move_blank_text(app);
        t.blank_move_clock = now;
    }
    if (!p.key.empty() || (keyboard_shift_flags(app) & WAKING_SHIFT_FLAGS)) {
        screen_set_visible_page(app.screen, 0);
        t.blank_clock = now;
        t.blank_active = false;
        // The key that wakes the screen is not acted on.
        p.key.clear();
    }
}

bool screen_blanked(const App& app) { return app.timers.blank_active; }
