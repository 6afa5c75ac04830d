#include "platform/sound/alsa_master.hpp"

#include <gtest/gtest.h>

TEST(AlsaMaster, TheControlDeviceOfAPcmDevice) {
    const std::pair<const char*, const char*> cases[] = {
        {"default", "default"}, {"hw:1,0", "hw:1"},        {"plughw:2,0", "hw:2"},       {"hw:0", "hw:0"},
        {"pulse", "default"},   {"plughw:CARD=PCH,DEV=0", "hw:CARD=PCH"}, {"hw:", "default"},
    };
    for (const auto& [pcm, want] : cases) EXPECT_EQ(alsa_control_device(pcm), want) << pcm;
}
