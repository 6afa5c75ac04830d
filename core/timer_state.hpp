#pragma once
// The clock-driven features: the one-shot event and the stopwatch that shares its timer value,
// the display-mode timer, and the screen blanker. All times are seconds of the player's
// monotonic clock, so none of them runs wrong across midnight.
#include <cstdint>
#include <string>

struct TimerState {
    std::string event_time;  // "HH:MM:SS", or a negative number of seconds; "" when none is pending
    // 0 off; positive: the stopwatch's start; negative: minus the countdown's target.
    double timer_value = 0;
    std::string event_message;
    int16_t event_track = 0;  // -1 stops, 0 leaves play alone
    int16_t event_mode = 0;   // 0 leaves the mode alone

    // The display-mode timer: every `mode_timer_seconds` the next mode of `mode_list`.
    int32_t mode_timer_seconds = 0;  // 0 off
    std::string mode_list;           // mode characters, upper case: "0".."9", "A" = 10, ...
    int16_t mode_list_index = 0;     // the character used last, 1-based
    double mode_timer_clock = 0;     // when the mode was switched last

    // The screen blanker: page 1 is shown while everything goes on being drawn on page 0.
    int16_t blank_minutes = 0;  // 0 off; 2..30
    bool blank_active = false;
    double blank_clock = 0;       // the last key, or the end of the last blanking
    double blank_move_clock = 0;  // when the blanked screen's text moved last
};
