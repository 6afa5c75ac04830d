#pragma once
// The one-shot event and the stopwatch that shares its timer value.
#include <cstdint>
#include <string>

struct TimerState {
    std::string event_time;  // "HH:MM:SS", or a negative number of seconds; "" when none is pending
    // 0 off; positive: the stopwatch's start; negative: minus the countdown's target. In seconds
    // of the player's monotonic clock, so neither runs wrong across midnight.
    double timer_value = 0;
    std::string event_message;
    int16_t event_track = 0;  // -1 stops, 0 leaves play alone
    int16_t event_mode = 0;   // 0 leaves the mode alone
};
