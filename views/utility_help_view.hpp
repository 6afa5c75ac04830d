#pragma once
// The utility-help view (mode 12): its readouts of the play position's frame step and the
// disc's XMCD identity, updated on every pass, and the pending event.
#include <cstdint>
#include <string>

struct App;
struct ViewState;
struct TimerState;

constexpr int16_t READOUT_COLUMN = 50;

void draw_utility_help(App& app, ViewState& views, const TimerState& timers);
// The pending event as a markup text: time, track and display mode.
std::string event_readout(const App& app, const TimerState& timers);
