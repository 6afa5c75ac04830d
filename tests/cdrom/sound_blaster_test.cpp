#include "cdrom/sound_blaster.hpp"

#include <gtest/gtest.h>

#include "support/sound_fixtures.hpp"

TEST(SbBasePort, ReadsTheThreeHexDigitsAfterTheFirstUpperCaseA) {
    const std::pair<const char*, uint16_t> cases[] = {
        {nullptr, 0x220},      {"", 0x220},          {"A240 I5 D1", 0x240}, {"a240 I5 D1", 0x220},
        {"I7 A280 D3", 0x280}, {"A2a0 I5", 0x2A0},   {"A300A220", 0x300},   {"T6 D1 H5", 0x220},
        {"A2E0", 0x2E0},       {"A22", 0x22},
    };
    for (const auto& [blaster, want] : cases) EXPECT_EQ(sb_base_port(blaster), want) << (blaster ? blaster : "unset");
}

TEST(SbDspReset, WritesTheResetPulseThenPollsForAa) {
    RecordingPortBus bus;
    bus.read = [](uint16_t port) -> uint8_t { return port == SB_STATUS_PORT ? 0x80 : SB_DSP_ANSWER; };
    EXPECT_EQ(sb_dsp_reset(bus), 1);
    const std::vector<PortAccess> want = {
        {'i', 0x22E, 0x80}, {'o', 0x226, 1},    {'i', 0x226, 0xAA}, {'i', 0x226, 0xAA}, {'i', 0x226, 0xAA},
        {'i', 0x226, 0xAA}, {'o', 0x226, 0},    {'i', 0x22E, 0x80}, {'i', 0x22A, 0xAA},
    };
    EXPECT_EQ(bus.log, want) << describe(bus.log);
}

TEST(SbDspReset, AnAnswerOnTheHundredthPollCounts) {
    RecordingPortBus bus;
    int polls = -1;  // the status read before the pulse is not a poll
    bus.read = [&](uint16_t port) -> uint8_t {
        if (port == SB_STATUS_PORT) return ++polls == 100 ? 0x80 : 0x7F;
        return SB_DSP_ANSWER;
    };
    EXPECT_EQ(sb_dsp_reset(bus), 1);
    EXPECT_EQ(polls, 100);
}

TEST(SbDspReset, NoBitSevenInAHundredPollsIsNoCard) {
    RecordingPortBus bus;
    bus.read = [](uint16_t port) -> uint8_t { return port == SB_STATUS_PORT ? 0x7F : SB_DSP_ANSWER; };
    EXPECT_EQ(sb_dsp_reset(bus), 0);
    int status_reads = 0, data_reads = 0;
    for (const PortAccess& a : bus.log) {
        status_reads += a.kind == 'i' && a.port == SB_STATUS_PORT;
        data_reads += a.kind == 'i' && a.port == SB_READ_PORT;
    }
    EXPECT_EQ(status_reads, 101);  // one before the pulse, then the 100 polls
    EXPECT_EQ(data_reads, 0);
}

TEST(SbDspReset, AnotherByteIsConsumedAndPollingGoesOn) {
    RecordingPortBus bus;
    int data_reads = 0;
    bus.read = [&](uint16_t port) -> uint8_t {
        if (port == SB_STATUS_PORT) return 0xFF;
        if (port != SB_READ_PORT) return 0xFF;
        return ++data_reads < 3 ? 0x12 : SB_DSP_ANSWER;
    };
    EXPECT_EQ(sb_dsp_reset(bus), 1);
    EXPECT_EQ(data_reads, 3);
}

TEST(SbDspReset, AnEmptyBusHasNoCard) {
    RecordingPortBus bus;  // every read gives FFh, so bit 7 is set but the byte is never AAh
    EXPECT_EQ(sb_dsp_reset(bus), 0);
}

TEST(SbReadSample, CommandsDirectInputThenReadsTheByteAtTheBasePort) {
    RecordingPortBus bus;
    bus.read = [](uint16_t) -> uint8_t { return 0x90; };
    EXPECT_EQ(sb_read_sample(bus, 0x240), 0x90);
    const std::vector<PortAccess> want = {{'o', 0x24C, 0x20}, {'i', 0x24A, 0x90}};
    EXPECT_EQ(bus.log, want) << describe(bus.log);
}

TEST(SbMixer, RegisterByNumberUsesTheBasePort) {
    RecordingPortBus bus;
    bus.read = [](uint16_t) -> uint8_t { return 0x5A; };
    sb_mixer_set(bus, 0x240, 0x44, 0x80);
    EXPECT_EQ(sb_mixer_get(bus, 0x240, 0x2E), 0x5A);
    const std::vector<PortAccess> want = {{'o', 0x244, 0x44}, {'o', 0x245, 0x80}, {'o', 0x244, 0x2E}, {'i', 0x245, 0x5A}};
    EXPECT_EQ(bus.log, want) << describe(bus.log);
}

TEST(SbMixer, WriteOfMasterSevenSeven) {
    RecordingPortBus bus;
    sb_mixer_write(bus, MIXER_MASTER, 7, 7);
    const std::vector<PortAccess> want = {{'o', 0x224, 0x22}, {'o', 0x225, 0x77}};
    EXPECT_EQ(bus.log, want) << describe(bus.log);
}

TEST(SbMixer, TheRightLevelIsNotMasked) {
    RecordingPortBus bus;
    sb_mixer_write(bus, MIXER_CD, 3, 0x12);
    const std::vector<PortAccess> want = {{'o', 0x224, 0x28}, {'o', 0x225, 0x32}};
    EXPECT_EQ(bus.log, want) << describe(bus.log);
}

TEST(SbMixer, ReadSplitsTheNibbles) {
    RecordingPortBus bus;
    bus.read = [](uint16_t) -> uint8_t { return 0x9C; };
    int16_t left = -1, right = -1;
    sb_mixer_read(bus, MIXER_CD, left, right);
    EXPECT_EQ(left, 9);
    EXPECT_EQ(right, 12);
    const std::vector<PortAccess> want = {{'o', 0x224, 0x28}, {'i', 0x225, 0x9C}};
    EXPECT_EQ(bus.log, want) << describe(bus.log);
    int16_t both = -1;
    sb_mixer_read(bus, MIXER_MASTER, both, both);
    EXPECT_EQ(both, 12);  // the right level, stored last
}

TEST(SbMixer, OtherSelectorsTouchNoPortAndLeaveTheOutputs) {
    RecordingPortBus bus;
    int16_t left = 4, right = 5;
    sb_mixer_read(bus, 3, left, right);
    sb_mixer_read(bus, 0, left, right);
    sb_mixer_write(bus, 3, 1, 1);
    EXPECT_TRUE(bus.log.empty()) << describe(bus.log);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 5);
}

TEST(SbMixer, FixedPortsWhateverTheBase) {
    // sb_mixer_read and sb_mixer_write take no base: they always address 224h and 225h.
    RecordingPortBus bus;
    int16_t left = 0, right = 0;
    sb_mixer_read(bus, MIXER_MASTER, left, right);
    sb_mixer_write(bus, MIXER_CD, 1, 2);
    for (const PortAccess& a : bus.log) EXPECT_TRUE(a.port == 0x224 || a.port == 0x225) << describe(bus.log);
}

TEST(SbVolume, WritesTheLevelOnlyWhenACardAnswers) {
    const std::pair<int16_t, uint8_t> cases[] = {{99, 0xFF}, {50, 0x88}, {0, 0x00}, {33, 0x55}, {10, 0x22}};
    for (const auto& [volume, want] : cases) {
        RecordingPortBus bus;
        bus.read = [](uint16_t port) -> uint8_t { return port == SB_STATUS_PORT ? 0x80 : SB_DSP_ANSWER; };
        sb_set_volume(bus, MIXER_CD, volume);
        ASSERT_GE(bus.log.size(), 2u);
        const std::vector<PortAccess> tail(bus.log.end() - 2, bus.log.end());
        const std::vector<PortAccess> expect = {{'o', 0x224, 0x28}, {'o', 0x225, want}};
        EXPECT_EQ(tail, expect) << volume << "\n" << describe(bus.log);
    }
    RecordingPortBus none;
    sb_set_volume(none, MIXER_MASTER, 50);
    for (const PortAccess& a : none.log) EXPECT_NE(a.port, 0x225) << describe(none.log);
}

TEST(SbVolume, ReadsTheRightLevelAsAVolume) {
    const std::pair<uint8_t, int16_t> cases[] = {{0xFF, 100}, {0x7A, 67}, {0x00, 0}, {0xF3, 20}, {0x09, 60}};
    for (const auto& [level, want] : cases) {
        RecordingPortBus bus;
        const uint8_t value = level;
        bus.read = [value](uint16_t) { return value; };
        EXPECT_EQ(sb_read_volume(bus, MIXER_MASTER), want) << int(value);
    }
}

TEST(HexValue, ReadsDigitsWithoutValidation) {
    EXPECT_EQ(hex_value("220"), 544);
    EXPECT_EQ(hex_value("ff"), 255);
    EXPECT_EQ(hex_value("FF"), 255);
    EXPECT_EQ(hex_value("1a0"), 416);
    EXPECT_EQ(hex_value(""), 0);
    EXPECT_EQ(hex_value("G"), 16);  // 'G' counts as one past F
    EXPECT_EQ(hex_value("FFFFFFFF"), -1);
}
