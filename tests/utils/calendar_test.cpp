#include "utils/calendar.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/test_rig.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"

namespace {
constexpr int UP = 72, DOWN = 80, LEFT = 75, RIGHT = 77, HOME = 71;

struct CalendarTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.clock.today = "12-22-2026";
        rig.start();
        calendar_screen(app(), CALENDAR_DRAW);
    }
    App& app() { return *rig.app; }
    CalendarState& cal() { return rig.app->calendar; }
    std::string heading() { return trim_right(rig.cells(10, 1, 80)); }
    // The two cells of grid position `cell` (1..42).
    std::string day_cell(int cell) { return rig.cells(13 + (cell - 1) / 7, 3 * ((cell - 1) % 7) + 2, 2); }
    uint8_t day_attr(int cell) { return screen_cell(app().screen, 13 + (cell - 1) / 7, 3 * ((cell - 1) % 7) + 3).attr; }
    void show(int year, int month) {
        cal().year = static_cast<int16_t>(year);
        cal().month = static_cast<int16_t>(month);
        calendar_screen(app(), CALENDAR_DRAW);
    }
};
}  // namespace

TEST_F(CalendarTest, StartsOnTodaysMonthWithTodayBright) {
    EXPECT_EQ(heading(), " 2026    Dec.    2026");
    EXPECT_EQ(trim_right(rig.cells(12, 1, 29)), " Su Mo Tu We Th Fr Sa");
    // December 2026 starts on a Tuesday.
    EXPECT_EQ(cal().first_weekday, 2);
    EXPECT_EQ(day_cell(1) + day_cell(2) + day_cell(3), "     1");
    EXPECT_EQ(day_cell(24), "22");
    EXPECT_EQ(day_attr(24), 0x0F);
    EXPECT_EQ(day_attr(23), 0x07);
    EXPECT_EQ(day_cell(33), "31");
    EXPECT_EQ(day_cell(34), "  ");
    EXPECT_EQ(rig.cells(12, 30, 22), "UP/DOWN......Set Month");
    EXPECT_EQ(rig.cells(14, 30, 23), "HOME.........This Month");
    // The date, large, as the title.
    TextScreen want;
    screen_init(want, 25);
    big_text(want, app().font, 5, 2, 0, 0, "Tue Dec 22/26");
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(screen_row_codes(app().screen, row), screen_row_codes(want, row)) << row;
}

TEST_F(CalendarTest, FebruaryHas29DaysInALeapYearAnd28Otherwise) {
    const std::pair<int, int> cases[] = {{2024, 29}, {2023, 28}, {2000, 29}, {1996, 29}, {2099, 28}};
    for (const auto& [year, days] : cases) {
        show(year, 2);
        EXPECT_EQ(cal().days_in_month, days) << year;
        EXPECT_EQ(day_cell(cal().first_weekday + days), std::to_string(days)) << year;
        EXPECT_EQ(day_cell(cal().first_weekday + days + 1), "  ") << year;
    }
}

TEST_F(CalendarTest, TheKeysStepMonthsAndYearsWithinTheCalendarsYears) {
    struct Case {
        int year, month, key, want_year, want_month;
    };
    const Case cases[] = {
        {2026, 1, UP, 2025, 12},   {2025, 12, DOWN, 2026, 1}, {2099, 5, RIGHT, 2099, 5},
        {2026, 5, LEFT, 2025, 5},  {1901, 3, LEFT, 1901, 3},  {2099, 12, DOWN, 2099, 1},
        {1901, 1, UP, 1901, 12},   {2030, 7, HOME, 2026, 12},
    };
    for (const Case& c : cases) {
        show(c.year, c.month);
        calendar_screen(app(), c.key);
        EXPECT_EQ(cal().year, c.want_year) << c.year << "-" << c.month << " key " << c.key;
        EXPECT_EQ(cal().month, c.want_month) << c.year << "-" << c.month << " key " << c.key;
    }
    show(2026, 1);
    calendar_screen(app(), UP);
    EXPECT_EQ(heading(), " 2025    Dec.    2025");
}

TEST_F(CalendarTest, TodaysDayIsBrightInEveryMonthAndASaturdayStartUsesSixRows) {
    show(2026, 8);  // 1 August 2026 is a Saturday
    EXPECT_EQ(cal().first_weekday, 6);
    EXPECT_EQ(day_cell(7), " 1");
    EXPECT_EQ(day_cell(37), "31");  // the sixth row
    EXPECT_EQ(day_attr(22 + 6), 0x0F);
    EXPECT_EQ(day_attr(21 + 6), 0x07);
}

TEST_F(CalendarTest, OtherEventsAndClicksDoNothing) {
    const std::string before = heading();
    calendar_screen(app(), CALENDAR_CLICK);
    calendar_screen(app(), 73);
    EXPECT_EQ(heading(), before);
    EXPECT_EQ(cal().month, 12);
}

TEST(CalendarDates, DayNumbersWeekdaysAndTheDateText) {
    EXPECT_EQ(day_number(1996, 12, 21), 108408);
    EXPECT_EQ(weekday(1996, 12, 21), 6);
    EXPECT_EQ(weekday(2026, 12, 1), 2);
    EXPECT_EQ(weekday(2000, 2, 29), 2);
    EXPECT_EQ(weekday(2099, 12, 31), 4);
    EXPECT_EQ(weekday(1901, 1, 1), 2);
    const std::pair<const char*, const char*> cases[] = {
        {"12-21-1996", "Sat Dec 21/96"}, {"12-05-2026", "Sat Dec 5/26"}, {"02-29-2024", "Thu Feb 29/24"},
        {"02-29-2023", ""},              {"13-01-2026", ""},             {"?2", "28"},
        {"?12", "31"},                   {"?13", ""},                    {"1996-12-21", ""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(date_text(text), want) << text;
}
