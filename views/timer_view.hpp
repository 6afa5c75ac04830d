#pragma once
// The Timer view (mode 13): the stopwatch's elapsed time or the countdown's time left, large.
#include <string>

struct App;
struct TimerState;

void draw_timer(App& app, const TimerState& timers);
// "MM:SS" of the seconds the timer shows at `now`; a countdown past its target shows 00:00.
std::string timer_text(const TimerState& timers, double now);
