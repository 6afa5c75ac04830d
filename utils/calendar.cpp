#include "utils/calendar.hpp"

#include <algorithm>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr std::string_view MONTH_NAMES = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::string_view MONTH_LENGTHS = "31 28 31 30 31 30 31 31 30 31 30 31 ";
constexpr std::string_view WEEKDAY_NAMES = "SunMonTueWedThuFriSat";
constexpr const char* WEEKDAY_HEADING = "Su Mo Tu We Th Fr Sa";
constexpr const char* HINTS[] = {"UP/DOWN......Set Month", "LEFT/RIGHT...Set Year", "HOME.........This Month"};
constexpr int HEADING_ROW = 10, WEEKDAYS_ROW = 12, GRID_ROW = 13, HINT_COLUMN = 30, GRID_CELLS = 42;
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80;

std::string_view slot(std::string_view table, int index) { return table.substr(static_cast<size_t>(3 * index), 3); }

int table_length(int month) { return std::stoi(std::string(slot(MONTH_LENGTHS, month - 1).substr(0, 2))); }

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Date {
    int month = 0, day = 0, year = 0;
};

// "MM-DD-YYYY", the form the clock gives the date in.
bool read_date(std::string_view text, Date& date) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    const std::string_view mm = text.substr(0, 2), dd = text.substr(3, 2), yyyy = text.substr(6, 4);
    if (!all_digits(mm) || !all_digits(dd) || !all_digits(yyyy)) return false;
    date = {std::stoi(std::string(mm)), std::stoi(std::string(dd)), std::stoi(std::string(yyyy))};
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= days_in_month(date.year, date.month);
}

int16_t held_year(int year) {
    return static_cast<int16_t>(std::clamp<int>(year, CALENDAR_FIRST_YEAR, CALENDAR_LAST_YEAR));
}

void start_from_system_date(App& app) {
    CalendarState& c = app.calendar;
    Date date;
    if (!read_date(app.dev.clock.date(), date)) return;
    c.year = held_year(date.year);
    c.month = static_cast<int16_t>(date.month);
    c.today = static_cast<int16_t>(date.day);
}

// After a step of the month or the year: the month's first weekday and length, and its grid.
void draw_month(App& app, int month_step, int year_step) {
    CalendarState& c = app.calendar;
    int month = c.month + month_step, year = c.year + year_step;
    if (month < 1) month += 12, --year;
    if (month > 12) month -= 12, ++year;
    c.month = static_cast<int16_t>(month);
    c.year = held_year(year);
    c.first_weekday = static_cast<int16_t>(weekday(c.year, c.month, 1));
    c.days_in_month = static_cast<int16_t>(days_in_month(c.year, c.month));

    TextScreen& screen = app.screen;
    const std::string year_text = " " + std::to_string(c.year);
    screen_color(screen, 15, 0);
    print_at(screen, HEADING_ROW, 1, year_text + "    " + std::string(slot(MONTH_NAMES, c.month - 1)) + ".   " + year_text);
    for (int cell = 1; cell <= GRID_CELLS; ++cell) {
        const int day = cell - c.first_weekday;
        const int16_t row = static_cast<int16_t>(GRID_ROW + (cell - 1) / 7);
        const int column = 3 * ((cell - 1) % 7) + 2;
        if (day >= 1 && day <= c.days_in_month) {
            // Today's day of the month stands out in every month shown.
            screen_color(screen, day == c.today ? 15 : 7, 0);
            print_at(screen, row, column, format_template("##", day));
        } else {
            screen_color(screen, 7, 0);
            print_at(screen, row, column, "  ");
        }
    }
}

void draw_calendar(App& app) {
    TextScreen& screen = app.screen;
    const std::string today = app.dev.clock.date();
    // The day may have changed since the calendar was last drawn.
    Date date;
    if (read_date(today, date)) app.calendar.today = static_cast<int16_t>(date.day);
    clear_work_area(screen, app.layout, app.font, app.player, date_text(today));
    screen_color(screen, 14, 0);
    print_at(screen, WEEKDAYS_ROW, 2, WEEKDAY_HEADING);
    draw_month(app, 0, 0);
    screen_color(screen, 14, 0);
    for (int k = 0; k < 3; ++k) print_at(screen, static_cast<int16_t>(WEEKDAYS_ROW + k), HINT_COLUMN, HINTS[k]);
    screen_color(screen, 7, 0);
}
}  // namespace

int32_t day_number(int year, int month, int day) {
    if (month < 3) month += 12, --year;
    return year * 1461 / 4 + (month + 1) * 153 / 5 + day - 621049;
}

int weekday(int year, int month, int day) { return day_number(year, month, day) % 7; }

int days_in_month(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && year % 4 == 0 ? 29 : table_length(month);
}

std::string date_text(std::string_view text) {
    if (!text.empty() && text[0] == '?') {
        const int month = static_cast<int>(numeric_value(text.substr(1)));
        if (month < 1 || month > 12) return "";
        return std::string(slot(MONTH_LENGTHS, month - 1).substr(0, 2));
    }
    Date date;
    if (!read_date(text, date)) return "";
    const std::string year = std::to_string(date.year);
    return std::string(slot(WEEKDAY_NAMES, weekday(date.year, date.month, date.day))) + " " +
           std::string(slot(MONTH_NAMES, date.month - 1)) + " " + std::to_string(date.day) + "/" +
           year.substr(year.size() - 2);
}

void calendar_screen(App& app, int event) {
    switch (event) {
        case CALENDAR_INIT:
            start_from_system_date(app);
            return;
        case CALENDAR_DRAW:
            draw_calendar(app);
            return;
        case SCAN_UP:
            draw_month(app, -1, 0);
            break;
        case SCAN_DOWN:
            draw_month(app, 1, 0);
            break;
        case SCAN_LEFT:
            draw_month(app, 0, -1);
            break;
        case SCAN_RIGHT:
            draw_month(app, 0, 1);
            break;
        case SCAN_HOME:
            start_from_system_date(app);
            draw_month(app, 0, 0);
            break;
        default:
            return;
    }
    screen_color(app.screen, 7, 0);
}
