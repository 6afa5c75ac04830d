#include "platform/sound/open_sound_card.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cdrom/sound_blaster.hpp"
#include "platform/sound/virtual_sb16.hpp"
#include "support/sound_fixtures.hpp"

namespace {
// Drives with the sound card beside them, as the drive server's client and the in-process drives are.
class DrivesWithCard final : public DriverService, public SoundCardLink {
public:
    explicit DrivesWithCard(Clock& clock) : link_(card, clock) {}
    InstallationCheck installation_check() override { return {}; }
    void send_request(int16_t, DeviceRequest&) override {}
    std::string disc_problem(int16_t) override { return ""; }
    void fetch(int64_t cursor, bool carry_on, SoundBlock& block) override { link_.fetch(cursor, carry_on, block); }
    void mixer_write(uint8_t index, uint8_t value) override { link_.mixer_write(index, value); }
    SoundCard card;

private:
    LocalSoundCardLink link_;
};

class DrivesAlone final : public DriverService {
public:
    InstallationCheck installation_check() override { return {}; }
    void send_request(int16_t, DeviceRequest&) override {}
    std::string disc_problem(int16_t) override { return ""; }
};

struct SbEnv {
    std::string saved;
    bool had = false;
    explicit SbEnv(const char* value) {
        if (const char* old = std::getenv("TUNEDEK_SB")) {
            saved = old;
            had = true;
        }
        if (value)
            ::setenv("TUNEDEK_SB", value, 1);
        else
            ::unsetenv("TUNEDEK_SB");
    }
    ~SbEnv() {
        if (had)
            ::setenv("TUNEDEK_SB", saved.c_str(), 1);
        else
            ::unsetenv("TUNEDEK_SB");
    }
};
}  // namespace

TEST(OpenPortBus, TheCardBesideTheDrivesIsTheOneOnTheBus) {
    SbEnv env(nullptr);
    ManualClock clock;
    DrivesWithCard drives(clock);
    feed_dsp_constant(drives.card, 0, 100, 77);
    auto bus = open_port_bus(clock, 0x220, drives);
    EXPECT_EQ(sb_dsp_reset(*bus), 1);
    EXPECT_EQ(sb_read_sample(*bus, 0x220), 77);
    sb_mixer_write(*bus, MIXER_CD, 4, 4);
    EXPECT_EQ(sb16_mixer_read(drives.card.mixer(), 0x28), 0x44);
}

TEST(OpenPortBus, OtherDrivesGetASilentCardOfItsOwnAtTheBase) {
    SbEnv env(nullptr);
    ManualClock clock;
    DrivesAlone drives;
    auto bus = open_port_bus(clock, 0x240, drives);
    EXPECT_EQ(sb_dsp_reset(*bus), 0);  // the reset port is at 220h, the card at 240h
    EXPECT_EQ(sb_read_sample(*bus, 0x240), DSP_SILENCE);
}

TEST(OpenPortBus, TunedekSbNoneLeavesTheBusEmpty) {
    SbEnv env("none");
    ManualClock clock;
    DrivesWithCard drives(clock);
    auto bus = open_port_bus(clock, 0x220, drives);
    EXPECT_EQ(sb_dsp_reset(*bus), 0);
    EXPECT_EQ(sb_read_sample(*bus, 0x220), EMPTY_PORT);
    EXPECT_EQ(sb_mixer_get(*bus, 0x220, 0x22), EMPTY_PORT);
}
