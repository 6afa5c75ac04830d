#include "platform/sound/sb16_mixer.hpp"

#include <cmath>

namespace {
constexpr uint8_t FIVE_BIT_MASK = 0xF8;  // the level is in bits 7..3
constexpr uint8_t TONE_MASK = 0xF0;

// The four-bit register and the first of the five-bit left/right pair it stands for.
struct CompatPair {
    uint8_t compat;
    uint8_t left;
};
constexpr CompatPair COMPAT_PAIRS[] = {
    {SB16_VOICE, SB16_VOICE_LEFT}, {SB16_MASTER, SB16_MASTER_LEFT}, {SB16_MIDI, SB16_MIDI_LEFT},
    {SB16_CD, SB16_CD_LEFT},       {SB16_LINE, SB16_LINE_LEFT},
};

const CompatPair* compat_pair(uint8_t index) {
    for (const CompatPair& pair : COMPAT_PAIRS)
        if (pair.compat == index) return &pair;
    return nullptr;
}

// A four-bit level n is the five-bit level 2n + 1, so that 15 is full; 0 stays 0, off.
uint8_t five_bit_from_nibble(uint8_t nibble) {
    nibble &= 0x0F;
    return nibble == 0 ? 0 : static_cast<uint8_t>((nibble << 4) | 0x08);
}

StereoLevel pair_level(const Sb16Mixer& mixer, uint8_t left_register) {
    return {static_cast<uint8_t>(mixer.registers[left_register] >> 3),
            static_cast<uint8_t>(mixer.registers[left_register + 1] >> 3)};
}
}  // namespace

void sb16_mixer_reset(Sb16Mixer& mixer) {
    mixer.registers.fill(0);
    auto& r = mixer.registers;
    r[SB16_MASTER_LEFT] = r[SB16_MASTER_RIGHT] = 0xF8;
    r[SB16_VOICE_LEFT] = r[SB16_VOICE_LEFT + 1] = 0xC0;
    r[SB16_MIDI_LEFT] = r[SB16_MIDI_LEFT + 1] = 0xC0;
    r[SB16_CD_LEFT] = r[SB16_CD_RIGHT] = 0xF8;
    r[SB16_LINE_LEFT] = r[SB16_LINE_RIGHT] = 0x00;
    r[0x3C] = 0x1F;  // output switches: line, CD and mic on
    r[0x3D] = 0x15;  // left input switches
    r[0x3E] = 0x0B;  // right input switches
    r[SB16_TREBLE_LEFT] = r[SB16_TREBLE_RIGHT] = 0x80;
    r[SB16_BASS_LEFT] = r[SB16_BASS_RIGHT] = 0x80;
    r[0x80] = 0x02;  // IRQ 5
    r[0x81] = 0x22;  // DMA 1 and 5
}

uint8_t sb16_mixer_read(const Sb16Mixer& mixer, uint8_t index) {
    if (const CompatPair* pair = compat_pair(index))
        return static_cast<uint8_t>((mixer.registers[pair->left] & 0xF0) | (mixer.registers[pair->left + 1] >> 4));
    return mixer.registers[index];
}

void sb16_mixer_write(Sb16Mixer& mixer, uint8_t index, uint8_t value) {
    auto& r = mixer.registers;
    if (index == SB16_RESET) {
        sb16_mixer_reset(mixer);
        return;
    }
    if (const CompatPair* pair = compat_pair(index)) {
        r[pair->left] = five_bit_from_nibble(static_cast<uint8_t>(value >> 4));
        r[pair->left + 1] = five_bit_from_nibble(value);
        return;
    }
    if (index >= SB16_MASTER_LEFT && index <= 0x3B) {
        r[index] = static_cast<uint8_t>(value & FIVE_BIT_MASK);
        return;
    }
    if (index >= SB16_TREBLE_LEFT && index <= SB16_BASS_RIGHT) {
        r[index] = static_cast<uint8_t>(value & TONE_MASK);
        return;
    }
    if (index == SB16_IRQ_STATUS) return;
    r[index] = value;
}

StereoLevel sb16_master_level(const Sb16Mixer& mixer) { return pair_level(mixer, SB16_MASTER_LEFT); }
StereoLevel sb16_cd_level(const Sb16Mixer& mixer) { return pair_level(mixer, SB16_CD_LEFT); }

double sb16_level_gain(uint8_t level) {
    if (level == 0) return 0;
    if (level >= 31) return 1;
    return std::pow(10.0, (2.0 * level - 62.0) / 20.0);
}

StereoGain sb16_gain(StereoLevel level) { return {sb16_level_gain(level.left), sb16_level_gain(level.right)}; }
