#include "platform/sound/mixer_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
struct MixerFileTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/tunedek-mixer-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path() { return mixer_file_path(dir.string()); }
};
}  // namespace

TEST_F(MixerFileTest, SettingsComeBackAsTheyWere) {
    Sb16Mixer mixer;
    sb16_mixer_reset(mixer);
    sb16_mixer_write(mixer, 0x22, 0x5A);
    sb16_mixer_write(mixer, 0x46, 0x30);
    ASSERT_TRUE(save_mixer_file(path(), mixer));
    Sb16Mixer back;
    ASSERT_TRUE(load_mixer_file(path(), back));
    EXPECT_EQ(back.registers, mixer.registers);
}

TEST_F(MixerFileTest, NoFileOrAForeignOneLeavesTheMixerAlone) {
    Sb16Mixer mixer;
    sb16_mixer_reset(mixer);
    const auto before = mixer.registers;
    EXPECT_FALSE(load_mixer_file(path(), mixer));
    const std::string bad[] = {"something else\n" + std::string(512, '0') + "\n",
                               "tunedek sb16 mixer 1\n" + std::string(510, '0') + "\n",
                               "tunedek sb16 mixer 1\n" + std::string(511, '0') + "G\n", "tunedek sb16 mixer 1\n"};
    for (const std::string& text : bad) {
        std::ofstream(path(), std::ios::binary) << text;
        EXPECT_FALSE(load_mixer_file(path(), mixer)) << text.substr(0, 30);
        EXPECT_EQ(mixer.registers, before);
    }
}

TEST_F(MixerFileTest, AnUnwritablePlaceFailsQuietly) {
    Sb16Mixer mixer;
    EXPECT_FALSE(save_mixer_file((dir / "missing" / "sb16.mixer").string(), mixer));
}
