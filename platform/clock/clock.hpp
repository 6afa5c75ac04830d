#pragma once
// Time as the player needs it: a monotonic seconds value for timers, the time of day and the
// date as texts, and a wait. The manual clock lets tests move time by hand.
#include <string>

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds with fractions.
    virtual double now() = 0;
    // Seconds since local midnight, with fractions.
    virtual double seconds_since_midnight() = 0;
    // "HH:MM:SS", local time.
    virtual std::string time_of_day() = 0;
    // "MM-DD-YYYY", local date.
    virtual std::string date() = 0;
    virtual void sleep(double seconds) = 0;
};

class SystemClock final : public Clock {
public:
    double now() override;
    double seconds_since_midnight() override;
    std::string time_of_day() override;
    std::string date() override;
    void sleep(double seconds) override;

private:
    // The panel asks for the time every pass; the text changes once a second.
    long long shown_second_ = -1;
    std::string shown_time_;
};

class ManualClock final : public Clock {
public:
    double seconds = 0;                 // monotonic time
    double midnight_offset = 12 * 3600;  // time of day at seconds == 0
    std::string today = "12-22-2026";
    void advance(double by) { seconds += by; }
    double now() override { return seconds; }
    double seconds_since_midnight() override;
    std::string time_of_day() override;
    std::string date() override { return today; }
    void sleep(double by) override { seconds += by; }
};
