#include "platform/sound/sound_card.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/sound_fixtures.hpp"

namespace {
class FakeMaster final : public MasterVolume {
public:
    explicit FakeMaster(bool present, std::vector<StereoLevel>* calls) : present_(present), calls_(calls) {}
    bool set_master(StereoLevel level) override {
        calls_->push_back(level);
        return present_;
    }
    bool present() override { return present_; }

private:
    bool present_;
    std::vector<StereoLevel>* calls_;
};

std::vector<int16_t> constant_pairs(int64_t pairs, int16_t value) { return std::vector<int16_t>(2 * pairs, value); }
}  // namespace

TEST(SampleRing, SilenceWhereNothingSounded) {
    SampleRing ring;
    EXPECT_EQ(ring.sample(0), DSP_SILENCE);
    EXPECT_EQ(ring.sample(123456), DSP_SILENCE);
}

TEST(SampleRing, MixesLeftAndRightAndPlacesSamplesByTheTimeTheyAreHeard) {
    SampleRing ring;
    // 1 second in, left at full positive and right at zero: the mix is half scale.
    std::vector<int16_t> stereo = {32767, 0, 32767, 0, -32768, -32768, -32768, -32768};
    ring.feed(0, stereo.data(), 4, 1.0);
    EXPECT_EQ(ring.sample(22049), DSP_SILENCE);
    EXPECT_EQ(ring.sample(22050), 127 + 64);
    EXPECT_EQ(ring.sample(22051), 0);
    EXPECT_EQ(ring.sample(22052), DSP_SILENCE);
}

TEST(SampleRing, AFeedThatFollowsOnContinuesAndTwoSourcesAdd) {
    SampleRing ring;
    const auto a = constant_pairs(3, 2560);  // an odd count: the third pair waits for its partner
    ring.feed(0, a.data(), 3, 2.0);
    const auto b = constant_pairs(1, 2560);
    ring.feed(0, b.data(), 1, 2.0 + 3.0 / 44100);
    EXPECT_EQ(ring.sample(44100), 127 + 10);
    EXPECT_EQ(ring.sample(44101), 127 + 10);
    const auto c = constant_pairs(2, 2560);
    ring.feed(1, c.data(), 2, 2.0);
    EXPECT_EQ(ring.sample(44100), 127 + 20);
    EXPECT_EQ(ring.sample(44101), 127 + 10);
}

TEST(SampleRing, CutForgetsWhatWasThrownAwayUnheard) {
    SampleRing ring;
    const auto a = constant_pairs(200, 12800);
    ring.feed(0, a.data(), 200, 0.5);
    ring.cut(0, 0.5 + 50.5 / 22050);
    const int64_t first = 11025;
    EXPECT_EQ(ring.sample(first + 49), 127 + 50);
    EXPECT_EQ(ring.sample(first + 50), DSP_SILENCE);
    EXPECT_EQ(ring.sample(first + 99), DSP_SILENCE);
}

TEST(SoundCard, FetchStartsAtTheSampleHeardNowAndFollowsACursorInStep) {
    SoundCard card;
    std::vector<uint8_t> ramp(3000);
    for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<uint8_t>(k % 200);
    feed_dsp_bytes(card, 22050, ramp);
    SoundBlock block;
    card.fetch(-1, 1.0, block);
    EXPECT_EQ(block.start, 22050);
    EXPECT_EQ(block.samples[0], 0);
    EXPECT_EQ(block.samples[199], 199);
    EXPECT_EQ(block.samples[200], 0);
    // A reader a little ahead of the sound keeps its place; one far off is put back on it.
    card.fetch(22050 + 500, 1.0 + 100.5 / 22050, block);
    EXPECT_EQ(block.start, 22050 + 500);
    card.fetch(22050 + 100, 1.0 + 2000.5 / 22050, block);
    EXPECT_EQ(block.start, 22050 + 2000);
    EXPECT_EQ(block.samples[0], 2000 % 200);
    card.fetch(40000, 1.0, block);
    EXPECT_EQ(block.start, 22050);
}

TEST(SoundCard, TheDspHearsTheDrivesVolumesAndTheCdLevelButNotTheMaster) {
    SoundCard card;
    SoundBlock block;
    auto out = constant_pairs(4, 10000);
    card.feed(0, out.data(), 4, 3.0);
    card.mixer_write(0x28, 0x00);  // CD off: silent to the DSP, and to the output
    card.fetch(-1, 3.0, block);
    EXPECT_EQ(block.samples[0], DSP_SILENCE);
    EXPECT_EQ(card.output_gain().left, 0);

    card.mixer_write(0x28, 0xFF);
    card.mixer_write(0x30, 0x00);  // master left off: the output's left only
    card.fetch(-1, 3.0, block);
    EXPECT_EQ(block.samples[0], 127 + 39);  // 10000 / 256, both channels still heard
    EXPECT_EQ(card.output_gain().left, 0);
    EXPECT_EQ(card.output_gain().right, 1);

    // The drive's own volumes apply as the DSP reads, to what was fed before they changed.
    card.set_source_volume(0, 0, 255);
    card.fetch(-1, 3.0, block);
    EXPECT_EQ(block.samples[0], 127 + 20);
    card.set_source_volume(0, 0, 0);
    card.fetch(-1, 3.0, block);
    EXPECT_EQ(block.samples[0], DSP_SILENCE);
}

TEST(SoundCard, UnityGainAtReset) {
    SoundCard card;
    const StereoGain g = card.output_gain();
    EXPECT_EQ(g.left, 1.0);
    EXPECT_EQ(g.right, 1.0);
}

TEST(SoundCard, TheMasterGoesToTheSoundSystemsControlWhenThereIsOne) {
    std::vector<StereoLevel> calls;
    SoundCard card(std::make_unique<FakeMaster>(true, &calls));
    card.mixer_write(0x22, 0x99);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (StereoLevel{19, 19}));
    card.mixer_write(0x22, 0x99);  // no change: nothing sent
    card.mixer_write(0x28, 0x88);  // not the master
    EXPECT_EQ(calls.size(), 1u);
    const double cd = sb16_level_gain(17);
    EXPECT_DOUBLE_EQ(card.output_gain().left, cd);  // the master is not applied twice
}

TEST(SoundCard, WithoutAMasterControlTheMasterScalesTheOutput) {
    std::vector<StereoLevel> calls;
    SoundCard card(std::make_unique<FakeMaster>(false, &calls));
    card.mixer_write(0x22, 0x99);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(card.output_gain().right, sb16_level_gain(19));
}

TEST(SoundCard, RegisterZeroResetsTheMixer) {
    SoundCard card;
    card.mixer_write(0x22, 0x11);
    card.mixer_write(0x00, 0x00);
    EXPECT_EQ(sb16_mixer_read(card.mixer(), 0x22), 0xFF);
}

TEST(SoundCard, RestoredSettingsLeaveTheSoundSystemsMasterAsItIs) {
    std::vector<StereoLevel> calls;
    SoundCard card(std::make_unique<FakeMaster>(true, &calls));
    Sb16Mixer kept;
    sb16_mixer_reset(kept);
    sb16_mixer_write(kept, 0x22, 0x77);
    sb16_mixer_write(kept, 0x28, 0xEE);
    card.restore_mixer(kept);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sb16_mixer_read(card.mixer(), 0x22), 0x77);
    EXPECT_DOUBLE_EQ(card.output_gain().left, sb16_level_gain(29));  // the CD level alone

    SoundCard plain;
    plain.restore_mixer(kept);
    EXPECT_DOUBLE_EQ(plain.output_gain().left, sb16_level_gain(29) * sb16_level_gain(15));
}
