#pragma once
// A started player for the view tests: the view step of a pass run by hand, with the view
// records the test owns, and the screen read back cell by cell.
#include <cstdint>
#include <string>

#include "core/timer_state.hpp"
#include "core/view_state.hpp"
#include "support/test_rig.hpp"

// Twelve tracks of 3 to 5 minutes; the lead-out at 48:32:17.
extern const char* const TWELVE_TRACK_DISC;
// A .disc of `tracks` tracks of `seconds` each, the first at 00:02:00.
std::string even_disc(int tracks, int seconds);

struct ViewRig {
    TestRig rig;
    ViewState views;
    TimerState timers;

    // Starts the player on `disc` (the content of a .disc file) and runs one pass.
    explicit ViewRig(const std::string& disc = TWELVE_TRACK_DISC);
    App& app() { return *rig.app; }
    PlayerState& player() { return rig.app->player; }
    // draw_view, then what the end of a pass does to the redraw markers.
    void draw_pass();
    // Puts `text` in colour 7 at (row, column), to see later whether a view drew over it.
    void mark(int row, int column, const std::string& text = "\xFE");
    std::string cells(int row, int column, int length);
    uint8_t attr(int row, int column);
    uint8_t ch(int row, int column);
};
