#pragma once
// The player's clock-driven features, decided on each pass of the main loop: the one-shot
// event (at a time of day, or when a countdown reaches zero), the stopwatch, the display-mode
// timer, and the screen blanker.
#include <string>
#include <string_view>

struct App;

// Z: the Set Event dialog. A countdown shows itself in the Timer view.
void set_event(App& app);
// True when the pending event is due on this pass: its time of day is the clock's, or its
// countdown has reached the target second.
bool event_due(App& app);
// Plays or stops, changes the mode, shows the message; the event is then spent.
void fire_event(App& app);
// Y: starts the stopwatch, or clears the timer (which also ends a countdown).
void toggle_stopwatch(App& app);

// D: the Display Timer dialog.
void set_mode_timer(App& app);
// The next mode of the list once the interval has passed.
void mode_timer_step(App& app);
// ",": the next switch is due now.
void mode_timer_due_now(App& app);

// Alt-B: two minutes more before the screen blanks, after 30 back to off.
void step_blank_minutes(App& app);
// Blanks the screen after the minutes without a key, moves its text every few seconds, and
// wakes on a key (which is then taken) or a held Shift, Ctrl or Alt.
void blanker_step(App& app);
bool screen_blanked(const App& app);

// Seconds until the countdown, the display-mode timer or the blanker is next due by the player's
// monotonic clock (an event at a time of day is due on a second of the clock); a long time when
// none is set.
double timers_due_in(App& app);

// An event time as typed: a countdown ("-30") as it is, a time of day made "HH:MM:SS"
// ("9:30" gives "09:30:00"); "" when it is neither.
std::string event_time_text(std::string_view typed);
