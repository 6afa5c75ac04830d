#include "platform/audio/requantise.hpp"

#include <algorithm>
#include <cmath>

namespace {
// xorshift32: quick, and plenty for noise a step high.
float uniform(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}
}  // namespace

void requantise_to_16(const float* in, size_t count, int16_t* out, DitherState& dither) {
    uint32_t state = dither.seed != 0 ? dither.seed : 1;  // xorshift never leaves 0
    for (size_t i = 0; i < count; ++i) {
        const float noise = uniform(state) - uniform(state);
        float value = std::nearbyint(in[i] * 32768.0f + noise);
        if (std::isnan(value)) value = 0;  // a float file may hold anything
        out[i] = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
    dither.seed = state;
}
