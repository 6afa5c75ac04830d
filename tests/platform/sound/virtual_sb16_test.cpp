#include "platform/sound/virtual_sb16.hpp"

#include <gtest/gtest.h>

#include "cdrom/sound_blaster.hpp"
#include "support/sound_fixtures.hpp"

namespace {
class CountingLink final : public SoundCardLink {
public:
    CountingLink(SoundCard& card, Clock& clock) : local_(card, clock) {}
    void fetch(int64_t cursor, bool carry_on, SoundBlock& block) override {
        ++fetches;
        local_.fetch(cursor, carry_on, block);
    }
    void mixer_write(uint8_t index, uint8_t value) override {
        ++writes;
        local_.mixer_write(index, value);
    }
    int fetches = 0, writes = 0;

private:
    LocalSoundCardLink local_;
};

std::vector<uint8_t> ramp(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(k % 251);
    return bytes;
}
}  // namespace

TEST(VirtualSb16, AnswersTheDspResetAtItsBase) {
    ManualClock clock;
    LocalSoundBlaster at_220(clock);
    EXPECT_EQ(sb_dsp_reset(at_220), 1);
    LocalSoundBlaster at_240(clock, 0x240);
    EXPECT_EQ(sb_dsp_reset(at_240), 0);  // the reset always goes to 226h
    EmptyPortBus none;
    EXPECT_EQ(sb_dsp_reset(none), 0);
}

TEST(VirtualSb16, TheResetAnswerWaitsInTheReadBuffer) {
    ManualClock clock;
    LocalSoundBlaster sb(clock);
    EXPECT_EQ(sb.in8(0x22E), 0x7F);
    sb.out8(0x226, 0);  // no pulse: no answer
    EXPECT_EQ(sb.in8(0x22E), 0x7F);
    sb.out8(0x226, 1);
    EXPECT_EQ(sb.in8(0x22E), 0x7F);
    sb.out8(0x226, 0);
    EXPECT_EQ(sb.in8(0x22E), 0xFF);
    EXPECT_EQ(sb.in8(0x22A), 0xAA);
    EXPECT_EQ(sb.in8(0x22E), 0x7F);
    EXPECT_EQ(sb.in8(0x226), 0xFF);  // the reset port is write only
}

TEST(VirtualSb16, ReportsItsDspVersionAndSwallowsCommandArguments) {
    ManualClock clock;
    LocalSoundBlaster sb(clock);
    feed_dsp_constant(sb.card(), 0, 100, 200);
    sb.out8(0x22C, DSP_VERSION);
    EXPECT_EQ(sb.in8(0x22A), 4);
    EXPECT_EQ(sb.in8(0x22A), 13);
    sb.out8(0x22C, DSP_DIRECT_DAC);
    sb.out8(0x22C, DSP_DIRECT_ADC);  // the byte to play, not a command
    EXPECT_EQ(sb.in8(0x22E), 0x7F);
    EXPECT_EQ(sb_read_sample(sb, 0x220), 200);
}

TEST(VirtualSb16, ConsecutiveReadsGiveConsecutiveSamplesFromTheSoundHeardNow) {
    ManualClock clock;
    clock.seconds = 5.0;
    LocalSoundBlaster sb(clock);
    const auto bytes = ramp(3000);
    feed_dsp_bytes(sb.card(), 5 * 22050, bytes);
    for (size_t k = 0; k < 1500; ++k) ASSERT_EQ(sb_read_sample(sb, 0x220), bytes[k]) << k;
}

TEST(VirtualSb16, SilenceIs127) {
    ManualClock clock;
    LocalSoundBlaster sb(clock);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(sb_read_sample(sb, 0x220), DSP_SILENCE);
}

TEST(VirtualSb16, OneFetchServesAPassAndTheNextPassGoesOnInStep) {
    ManualClock clock;
    clock.seconds = 2.0;
    SoundCard card;
    CountingLink link(card, clock);
    VirtualSb16 sb(0x220, link, clock);
    const auto bytes = ramp(30000);
    feed_dsp_bytes(card, 2 * 22050, bytes);
    for (int k = 0; k < 541; ++k) sb_read_sample(sb, 0x220);
    EXPECT_EQ(link.fetches, 1);
    clock.advance(0.02);  // the next pass: 441 samples later, the reader 100 ahead of the sound
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[541]);
    EXPECT_EQ(link.fetches, 2);
    clock.advance(1.0);  // a long wait: the reader starts over at the sound heard now
    const auto heard = static_cast<size_t>(dsp_sample_index(clock.seconds) - 2 * 22050);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[heard]);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[heard + 1]);
}

TEST(VirtualSb16, IdleLoopsPassTimeOnTheInput) {
    ManualClock clock;
    LocalSoundBlaster sb(clock);
    const auto bytes = ramp(2000);
    feed_dsp_bytes(sb.card(), 0, bytes);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[0]);
    sb.idle(IDLE_LOOPS_PER_SAMPLE);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[2]);
    sb.idle(IDLE_LOOPS_PER_SAMPLE / 2);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[3]);
    sb.idle(IDLE_LOOPS_PER_SAMPLE / 2);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[5]);
    sb.idle(10 * IDLE_LOOPS_PER_SAMPLE);
    EXPECT_EQ(sb_read_sample(sb, 0x220), bytes[16]);
}

TEST(VirtualSb16, MixerPortsReachTheCardsRegisters) {
    ManualClock clock;
    SoundCard card;
    CountingLink link(card, clock);
    VirtualSb16 sb(0x220, link, clock);
    EXPECT_EQ(sb_mixer_get(sb, 0x220, 0x04), 0xCC);
    sb_mixer_set(sb, 0x220, 0x04, 0x35);
    EXPECT_EQ(link.writes, 1);
    EXPECT_EQ(sb.in8(0x224), 0x04);
    EXPECT_EQ(sb_mixer_get(sb, 0x220, 0x04), 0x35);
    EXPECT_EQ(sb16_mixer_read(card.mixer(), 0x04), 0x35);
    sb_mixer_write(sb, MIXER_CD, 9, 9);
    EXPECT_EQ(sb16_cd_level(card.mixer()), (StereoLevel{19, 19}));
    int16_t left = 0, right = 0;
    sb_mixer_read(sb, MIXER_CD, left, right);
    EXPECT_EQ(left, 9);
    EXPECT_EQ(right, 9);
}

TEST(VirtualSb16, MovedToA240TheFixedPortsFindNothing) {
    ManualClock clock;
    LocalSoundBlaster sb(clock, 0x240);
    feed_dsp_constant(sb.card(), 0, 100, 30);
    EXPECT_EQ(sb_read_sample(sb, 0x240), 30);
    EXPECT_EQ(sb_read_sample(sb, 0x220), EMPTY_PORT);
    EXPECT_EQ(sb_mixer_get(sb, 0x240, 0x04), 0xCC);
    int16_t left = 0, right = 0;
    sb_mixer_read(sb, MIXER_MASTER, left, right);  // 224h: nothing there
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 15);
    sb_mixer_write(sb, MIXER_MASTER, 1, 1);
    EXPECT_EQ(sb16_mixer_read(sb.card().mixer(), 0x22), 0xFF);
    for (uint16_t port = 0x220; port < 0x230; ++port) EXPECT_EQ(sb.in8(port), EMPTY_PORT) << port;
}

TEST(VirtualSb16, TunedekSbNoneRemovesTheCard) {
    EXPECT_FALSE(sound_card_present("none"));
    EXPECT_TRUE(sound_card_present(nullptr));
    EXPECT_TRUE(sound_card_present(""));
    EXPECT_TRUE(sound_card_present("sb16"));
}
