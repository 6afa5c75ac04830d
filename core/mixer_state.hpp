#pragma once
// The mixer screen's scales and the one selected.
#include <cstdint>

// Register of each scale in decimal, three characters a scale; "-" marks a left/right pair of
// registers (the SB16's tone controls).
constexpr const char* MIXER_SCALES = " 34 46 40 04 38-68-70";
constexpr int16_t MIXER_SCALE_COUNT = 7;
constexpr int16_t MIXER_LEVEL_MAX = 15;
constexpr int MIXER_BAR_WIDTH = 45;

enum MixerEvent : int { MIXER_INIT = -1, MIXER_DRAW = 0, MIXER_CLICK = -2 };

struct MixerState {
    int16_t selected = 1;  // 1..7
    int16_t level = 0;     // of the selected scale, as last read
};

