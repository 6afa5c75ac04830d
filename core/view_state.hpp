#pragma once
// What the views remember between passes, beside the redraw markers of the player state.
#include <cstdint>

struct ViewState {
    int16_t first_line = 1;           // the first track shown by the track list
    int16_t shown_time_display = -1;  // the time column the track list was drawn with
    int32_t last_frames = 0;          // the play position of the previous pass, for the frame step
};
