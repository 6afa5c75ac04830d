#include "config/config_screen.hpp"

#include <string>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
#include "tui/text.hpp"

namespace {
constexpr const char* TITLE = "$CONFIGURATION";
constexpr const char* HEADINGS = "@NAME  DESCRIPTION                                  SETTING RANGE#";
constexpr const char* KEYS = "$MODE!FULL!PRG!EDIT!PLAY!EXIT!VIDEO!INTRO!FFREV!VDEV!REPT!KBACK!KTEXT!JOY";
constexpr const char* JOY_DESCRIPTION = "Joystick control string.....................:";
constexpr const char* HELP_LINE =
    "#Use @UP#/@DOWN# to select then @LEFT#/@RIGHT# to change setting. @W# to Write (save).";
constexpr const char* YES_NO = "NO YES";
constexpr int TITLE_ROW = 4, TITLE_COLUMN = 34, HEADINGS_ROW = 5, KEY_COLUMN = 8, DESCRIPTION_COLUMN = 14,
              VALUE_COLUMN = 60, HELP_COLUMN = 3;
constexpr int16_t JOY_WIDTH = 15;
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80;

// The screen row of configuration row `row` (1..14).
int16_t screen_row(const App& app, int row) { return static_cast<int16_t>(app.layout.work_top + 1 + row); }

std::string range_text(const Setting& s) {
    if (s.maximum == 1) return "Yes/No";
    return std::to_string(s.minimum) + " to " + std::to_string(s.maximum);
}

std::string value_text(const Setting& s) {
    if (s.maximum == 1) return std::string(YES_NO).substr(static_cast<size_t>(s.value * 3), 3);
    return format_template("###", s.value);
}

void wrap_into_range(Setting& s) {
    if (s.value < s.minimum) s.value = s.maximum;
    if (s.value > s.maximum) s.value = s.minimum;
}

void edit_joystick_string(App& app) {
    ConfigScreenState& config = app.config_screen;
    draw_configuration_values(app);
    screen_color(app.screen, 7, 0);
    // An unpadded field: the blanks of the map are keys too.
    std::string joy = app.settings.joy;
    line_editor(app, screen_row(app, CONFIG_JOY_ROW), -VALUE_COLUMN, JOY_WIDTH, "", joy);
    // Whatever ended the edit, Esc included, the map is what was typed.
    app.settings.joy = joy;
    config.selected_row = app.editor.editor_exit == EXIT_UP ? CONFIG_JOY_ROW - 1 : 1;
    draw_configuration_values(app);
}
}  // namespace

std::string configuration_description(const Setting& setting) {
    return setting.description + "     <> " + range_text(setting);
}

void draw_configuration_values(App& app) {
    for (int16_t i = 1; i <= NUMERIC_SETTINGS; ++i) {
        Setting& s = app.settings.numeric[static_cast<size_t>(i)];
        wrap_into_range(s);
        if (i == app.config_screen.selected_row)
            screen_color(app.screen, 15, 1);
        else
            screen_color(app.screen, 7, 0);
        print_at(app.screen, screen_row(app, i), VALUE_COLUMN, value_text(s));
    }
    screen_color(app.screen, 7, 0);
}

void draw_configuration_screen(App& app) {
    TextScreen& screen = app.screen;
    screen_color(screen, 7, 0);
    print_markup(screen, TITLE_ROW, TITLE_COLUMN, TITLE);
    print_markup(screen, HEADINGS_ROW, KEY_COLUMN, HEADINGS);
    print_markup(screen, screen_row(app, 1), KEY_COLUMN, KEYS);
    screen_color(screen, 7, 0);
    for (int16_t i = 1; i <= NUMERIC_SETTINGS; ++i)
        print_at(screen, screen_row(app, i), DESCRIPTION_COLUMN,
                 configuration_description(app.settings.numeric[static_cast<size_t>(i)]));
    print_at(screen, screen_row(app, CONFIG_JOY_ROW), DESCRIPTION_COLUMN, JOY_DESCRIPTION);
    print_at(screen, screen_row(app, CONFIG_JOY_ROW), VALUE_COLUMN, app.settings.joy);
    print_markup(screen, app.layout.work_top + app.layout.work_rows - 1, HELP_COLUMN, HELP_LINE);
    screen_color(screen, 7, 0);
    draw_configuration_values(app);
}

void refresh_configuration_screen(App& app) {
    PlayerState& p = app.player;
    if (p.shown_mode != p.display_mode) {
        draw_configuration_screen(app);
    } else if (p.redraw) {
        draw_configuration_values(app);
    }
    if (app.config_screen.selected_row == CONFIG_JOY_ROW) edit_joystick_string(app);
}

void configuration_key(App& app, int scan_code) {
    ConfigScreenState& config = app.config_screen;
    int row = config.selected_row;
    int step = 0;
    switch (scan_code) {
        case SCAN_UP: --row; break;
        case SCAN_DOWN: ++row; break;
        case SCAN_HOME: row = 1; break;
        case SCAN_END: row = CONFIG_ROWS; break;
        case SCAN_LEFT: step = -1; break;
        case SCAN_RIGHT: step = 1; break;
        case CONFIG_KEY_SELECT: break;
        // Other keys leave the screen as it is.
        default: return;
    }
    if (row < 1) row = CONFIG_ROWS;
    if (row > CONFIG_ROWS) row = 1;
    config.selected_row = static_cast<int16_t>(row);
    if (step != 0 && row <= NUMERIC_SETTINGS) {
        // Out of range for a moment: the next drawing wraps it round.
        Setting& s = app.settings.numeric[static_cast<size_t>(row)];
        s.value = static_cast<int16_t>(s.value + step);
    }
    app.player.redraw = true;
}

void select_configuration_row(App& app, int row) {
    if (row >= 1 && row <= CONFIG_ROWS) app.config_screen.selected_row = static_cast<int16_t>(row);
}
