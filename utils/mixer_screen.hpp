#pragma once
// The mixer screen (mode 17): seven scales of the Sound Blaster Pro / 16 mixer as bars, one
// selected with Up and Down and stepped with Left and Right, read from and written to the card
// at the base port.
#include <cstdint>

#include "core/mixer_state.hpp"

struct App;

// -1 starts afresh on scale 1; 0 draws the screen; 72 Up / 80 Down select; 75 Left / 77 Right
// step the selected level; anything else (a click is -2) does nothing.
void mixer_screen(App& app, int event);
