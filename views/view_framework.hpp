#pragma once
// The work area's views by DisplayMode: one call per pass of the main loop draws the view
// of the current mode, and each view decides for itself whether anything must be drawn.
#include <array>

struct App;
struct PlayerState;
struct ViewState;
struct TimerState;

using ViewFunction = void (*)(App&, ViewState&, TimerState&);

struct ViewEntry {
    // Called on every pass while the mode is current; null while the mode has no view.
    ViewFunction draw = nullptr;
    // A modal utility that keeps control until it is left; started once after entering.
    ViewFunction utility = nullptr;
};

extern const std::array<ViewEntry, 18> VIEW_TABLE;

// Clears the work area when the mode changed since the previous pass, then runs the view
// of the current mode.
void draw_view(App& app, ViewState& views, TimerState& timers);
// True when a view must draw in full: a redraw was asked for or the track changed.
bool view_changed(const PlayerState& player);
// The mouse's scroll arrows at the top of the work area, when there is a mouse.
void draw_scroll_arrows(App& app);
// In mode 16 with the panel hidden: the time of day, large, where the panel would be.
void draw_calendar_clock(App& app);
