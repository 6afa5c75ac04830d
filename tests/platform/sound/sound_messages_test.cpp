#include "platform/sound/sound_messages.hpp"

#include <gtest/gtest.h>

TEST(SoundMessages, FetchRoundTripsAndRejectsOtherShapes) {
    for (const int64_t cursor : {int64_t{-1}, int64_t{0}, int64_t{4410000123}, int64_t{-987654321}}) {
        for (const bool carry_on : {false, true}) {
            int64_t c = 7;
            bool k = !carry_on;
            ASSERT_TRUE(decode_sound_fetch(encode_sound_fetch(cursor, carry_on), c, k));
            EXPECT_EQ(c, cursor);
            EXPECT_EQ(k, carry_on);
        }
    }
    int64_t c = 0;
    bool k = false;
    auto bad = encode_sound_fetch(5, false);
    bad[8] = 2;
    EXPECT_FALSE(decode_sound_fetch(bad, c, k));
    bad.pop_back();
    EXPECT_FALSE(decode_sound_fetch(bad, c, k));
}

TEST(SoundMessages, BlockCarriesSamplesAndRegisters) {
    SoundBlock block;
    block.start = 123456789012;
    for (size_t k = 0; k < block.samples.size(); ++k) block.samples[k] = static_cast<uint8_t>(k * 7);
    sb16_mixer_reset(block.mixer);
    block.mixer.registers[0x30] = 0x48;
    SoundBlock back;
    ASSERT_TRUE(decode_sound_block(encode_sound_block(block), back));
    EXPECT_EQ(back.start, block.start);
    EXPECT_EQ(back.samples, block.samples);
    EXPECT_EQ(back.mixer.registers, block.mixer.registers);
    auto bad = encode_sound_block(block);
    bad.push_back(0);
    EXPECT_FALSE(decode_sound_block(bad, back));
}

TEST(SoundMessages, MixerWrite) {
    uint8_t index = 0, value = 0;
    ASSERT_TRUE(decode_mixer_write(encode_mixer_write(0x22, 0x9A), index, value));
    EXPECT_EQ(index, 0x22);
    EXPECT_EQ(value, 0x9A);
    EXPECT_FALSE(decode_mixer_write({1, 2, 3}, index, value));
}
