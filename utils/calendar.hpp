#pragma once
// The calendar (mode 16): today's date large, one month as a grid of weeks from Sunday, the
// months stepped with Up and Down and the years with Left and Right, 1901 to 2099.
#include <cstdint>
#include <string>
#include <string_view>

struct App;

enum CalendarEvent : int { CALENDAR_INIT = -1, CALENDAR_DRAW = 0, CALENDAR_CLICK = -2 };

// -1 starts from the system date's month; 0 draws the screen; Up / Down the month before or
// after, Left / Right the year; Home the system date's month; anything else (a click is -2)
// does nothing.
void calendar_screen(App& app, int event);

// "?" and a month number: that month's length from the table ("28" for February); a date
// "MM-DD-YYYY": "Sat Dec 21/96"; anything else, or a date that does not exist, "".
std::string date_text(std::string_view text);
// The day number of a date: 21 December 1996 is 108408. Right for 1901 to 2099.
int32_t day_number(int year, int month, int day);
// 0 = Sunday.
int weekday(int year, int month, int day);
int days_in_month(int year, int month);
