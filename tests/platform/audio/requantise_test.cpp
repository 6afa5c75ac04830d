#include "platform/audio/requantise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
std::vector<int16_t> requantised(const std::vector<float>& in, DitherState& dither) {
    std::vector<int16_t> out(in.size());
    requantise_to_16(in.data(), in.size(), out.data(), dither);
    return out;
}
}  // namespace

TEST(Requantise, WhatLiesBetweenTwoStepsIsHeardAsTheirAverage) {
    // Cut or rounded, a quarter of a step is always 0; dithered, it averages a quarter, and no
    // sample strays further than the dither's own step and a half.
    for (const double steps : {0.25, -0.25, 0.5, 7.75, -1000.125}) {
        DitherState dither;
        const std::vector<float> in(100000, static_cast<float>(steps / 32768));
        const std::vector<int16_t> out = requantised(in, dither);
        double sum = 0;
        for (const int16_t v : out) {
            sum += v;
            EXPECT_LE(std::abs(v - steps), 1.5) << steps;
        }
        EXPECT_NEAR(sum / static_cast<double>(out.size()), steps, 0.02) << steps;
    }
}

TEST(Requantise, ClipsAtFullScaleAndTakesWhatIsNoNumberAsSilence) {
    DitherState dither;
    const std::vector<float> in = {2.0f, -2.0f, 1.0f, -1.0f, std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const std::vector<int16_t> out = requantised(in, dither);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_GE(out[2], 32766);
    EXPECT_LE(out[3], -32767);
    EXPECT_EQ(out[4], 32767);
    EXPECT_EQ(out[5], -32768);
    EXPECT_LE(std::abs(out[6]), 0);
}

TEST(Requantise, TheSameStateGivesTheSameNoiseAndTheStateMovesOn) {
    const std::vector<float> in(64, 0.0f);
    DitherState a, b;
    const std::vector<int16_t> first = requantised(in, a);
    EXPECT_EQ(requantised(in, b), first);
    EXPECT_NE(requantised(in, a), first);  // the next block gets fresh noise
}
