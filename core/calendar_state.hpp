#pragma once
// The month the calendar shows, kept for the whole run.
#include <cstdint>

// The years the calendar's day-number formula holds for: every fourth year is a leap year.
constexpr int16_t CALENDAR_FIRST_YEAR = 1901, CALENDAR_LAST_YEAR = 2099;

struct CalendarState {
    int16_t year = 2000;  // full year, CALENDAR_FIRST_YEAR..CALENDAR_LAST_YEAR
    int16_t month = 1;    // 1..12
    int16_t today = 1;    // day of the month of the system date
    int16_t days_in_month = 31;
    int16_t first_weekday = 0;  // of the 1st of the month shown, 0 = Sunday
};
