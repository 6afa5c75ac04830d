#pragma once
#include <array>
#include <cstdint>

struct PlayList {
    std::array<int16_t, 102> steps{};  // 1..step_count; 0 is a pause
    int16_t step_count = 0;
    bool programmed = false;
    int16_t current_step = 1;
    int16_t marker = 1;
    std::array<int16_t, 101> track_uses{};
    bool jumbled = false;  // made by jumble and not changed since
};
