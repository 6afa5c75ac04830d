#include "platform/sound/sb16_mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>

TEST(Sb16Mixer, ResetValues) {
    Sb16Mixer m;
    sb16_mixer_reset(m);
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x22, 0xFF}, {0x28, 0xFF}, {0x04, 0xCC}, {0x26, 0xCC}, {0x2E, 0x00}, {0x30, 0xF8}, {0x31, 0xF8},
        {0x36, 0xF8}, {0x44, 0x80}, {0x45, 0x80}, {0x46, 0x80}, {0x47, 0x80}, {0x3C, 0x1F}, {0x80, 0x02},
    };
    for (const auto& [index, want] : cases) EXPECT_EQ(sb16_mixer_read(m, index), want) << int(index);
}

TEST(Sb16Mixer, FourBitRegistersAreViewsOfTheFiveBitPairs) {
    Sb16Mixer m;
    sb16_mixer_reset(m);
    sb16_mixer_write(m, 0x22, 0x7A);
    EXPECT_EQ(sb16_mixer_read(m, 0x22), 0x7A);
    EXPECT_EQ(sb16_mixer_read(m, 0x30), 0x78);  // level 15 of 31
    EXPECT_EQ(sb16_mixer_read(m, 0x31), 0xA8);  // level 21
    EXPECT_EQ(sb16_master_level(m), (StereoLevel{15, 21}));
    sb16_mixer_write(m, 0x36, 0x40);
    sb16_mixer_write(m, 0x37, 0xFF);
    EXPECT_EQ(sb16_mixer_read(m, 0x28), 0x4F);
    EXPECT_EQ(sb16_mixer_read(m, 0x37), 0xF8);  // the three low bits are not part of the level
    EXPECT_EQ(sb16_cd_level(m), (StereoLevel{8, 31}));
}

TEST(Sb16Mixer, ToneControlsKeepTheirHighNibbleAndOtherRegistersReadBack) {
    Sb16Mixer m;
    sb16_mixer_reset(m);
    sb16_mixer_write(m, 0x44, 0x5F);
    EXPECT_EQ(sb16_mixer_read(m, 0x44), 0x50);
    sb16_mixer_write(m, 0x3D, 0x06);
    EXPECT_EQ(sb16_mixer_read(m, 0x3D), 0x06);
    sb16_mixer_write(m, 0x82, 0x07);  // the interrupt status is read only
    EXPECT_EQ(sb16_mixer_read(m, 0x82), 0x00);
}

TEST(Sb16Mixer, AWriteToRegisterZeroResetsEverything) {
    Sb16Mixer m;
    sb16_mixer_reset(m);
    sb16_mixer_write(m, 0x22, 0x11);
    sb16_mixer_write(m, 0x46, 0x30);
    sb16_mixer_write(m, 0x00, 0x00);
    EXPECT_EQ(sb16_mixer_read(m, 0x22), 0xFF);
    EXPECT_EQ(sb16_mixer_read(m, 0x46), 0x80);
}

TEST(Sb16Mixer, LevelsAreTwoDecibelsAStepAndZeroIsOff) {
    EXPECT_EQ(sb16_level_gain(31), 1.0);
    EXPECT_EQ(sb16_level_gain(0), 0.0);
    EXPECT_NEAR(20 * std::log10(sb16_level_gain(29)), -4.0, 1e-9);
    EXPECT_NEAR(20 * std::log10(sb16_level_gain(1)), -60.0, 1e-9);
    const StereoGain g = sb16_gain({31, 0});
    EXPECT_EQ(g.left, 1.0);
    EXPECT_EQ(g.right, 0.0);
}
