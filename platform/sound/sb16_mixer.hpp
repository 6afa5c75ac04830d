#pragma once
// The mixer chip of a Sound Blaster 16 as a register file: the index/data registers a program
// reads and writes, with the Sound Blaster Pro's four-bit registers (04h voice, 22h master,
// 26h MIDI, 28h CD, 2Eh line: left level in the high nibble, right in the low) kept as views
// of the SB16's own five-bit left/right registers (30h..39h), and the tone controls 44h..47h.
#include <array>
#include <cstdint>

enum Sb16MixerRegister : uint8_t {
    SB16_RESET = 0x00,  // any write puts every register back to its reset value
    SB16_VOICE = 0x04,
    SB16_MIC = 0x0A,
    SB16_MASTER = 0x22,
    SB16_MIDI = 0x26,
    SB16_CD = 0x28,
    SB16_LINE = 0x2E,
    SB16_MASTER_LEFT = 0x30,
    SB16_MASTER_RIGHT = 0x31,
    SB16_VOICE_LEFT = 0x32,
    SB16_MIDI_LEFT = 0x34,
    SB16_CD_LEFT = 0x36,
    SB16_CD_RIGHT = 0x37,
    SB16_LINE_LEFT = 0x38,
    SB16_LINE_RIGHT = 0x39,
    SB16_TREBLE_LEFT = 0x44,
    SB16_TREBLE_RIGHT = 0x45,
    SB16_BASS_LEFT = 0x46,
    SB16_BASS_RIGHT = 0x47,
    SB16_IRQ_STATUS = 0x82,  // read only
};

struct Sb16Mixer {
    std::array<uint8_t, 256> registers{};
};

// The register values after power-on or a reset. The master and CD levels come up full, unlike
// a real card's muted CD input, because the drives' sound reaches the speakers through them.
void sb16_mixer_reset(Sb16Mixer& mixer);
uint8_t sb16_mixer_read(const Sb16Mixer& mixer, uint8_t index);
void sb16_mixer_write(Sb16Mixer& mixer, uint8_t index, uint8_t value);

// The five-bit level (0..31) of a left/right register pair's channel: 31 is 0 dB, each step 2 dB.
struct StereoLevel {
    uint8_t left = 31, right = 31;
    bool operator==(const StereoLevel&) const = default;
};
StereoLevel sb16_master_level(const Sb16Mixer& mixer);
StereoLevel sb16_cd_level(const Sb16Mixer& mixer);

// Amplitude factors (1 = unity) for the two channels.
struct StereoGain {
    double left = 1, right = 1;
};
// A five-bit level as an amplitude factor: 0 is off, 31 unity, 2 dB a step between.
double sb16_level_gain(uint8_t level);
StereoGain sb16_gain(StereoLevel level);
