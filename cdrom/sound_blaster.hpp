#pragma once
// The Sound Blaster Pro / 16 at port level: finding the card's base port, resetting and
// detecting the DSP, one direct-input sample, and the mixer's registers. The DSP reset and the
// master/CD pair work on the card at 220h whatever the base port says; the sampling and the
// register-by-number operations use the base port.
#include <cstdint>
#include <string_view>

class PortBus;

constexpr uint16_t SB_DEFAULT_BASE = 0x220;
constexpr uint16_t SB_RESET_PORT = 0x226, SB_READ_PORT = 0x22A, SB_STATUS_PORT = 0x22E;
constexpr uint16_t SB_MIXER_INDEX_PORT = 0x224, SB_MIXER_DATA_PORT = 0x225;
constexpr uint16_t SB_WRITE_OFFSET = 0x0C, SB_READ_OFFSET = 0x0A, SB_MIXER_INDEX_OFFSET = 4,
                   SB_MIXER_DATA_OFFSET = 5;
constexpr uint8_t SB_DIRECT_INPUT = 0x20;
constexpr uint8_t SB_DSP_ANSWER = 0xAA;
constexpr int SB_RESET_POLLS = 100;

// Selectors of sb_mixer_read and sb_mixer_write.
enum MixerSelector : int16_t { MIXER_MASTER = 1, MIXER_CD = 2 };
constexpr uint8_t MIXER_MASTER_REGISTER = 0x22, MIXER_CD_REGISTER = 0x28;

// The base port from the BLASTER text (nullptr when unset): the three characters after its first
// "A" (upper case only) read as hexadecimal, else 220h.
// The text read as hexadecimal digits, most significant first, without validation: each
// character counts as its upper-case code - 48, less 7 more above 9 ("220" is 544).
int32_t hex_value(std::string_view text);
uint16_t sb_base_port(const char* blaster);
// 1 when a DSP answered the reset, else 0.
int16_t sb_dsp_reset(PortBus& ports);
// One 8-bit sample of the DSP's direct input (127 is silence).
uint8_t sb_read_sample(PortBus& ports, uint16_t base);
// Left and right level (0..15) of the selector's register; another selector leaves both as they are.
void sb_mixer_read(PortBus& ports, int16_t selector, int16_t& left, int16_t& right);
void sb_mixer_write(PortBus& ports, int16_t selector, int16_t left, int16_t right);
void sb_mixer_set(PortBus& ports, uint16_t base, uint8_t reg, uint8_t value);
uint8_t sb_mixer_get(PortBus& ports, uint16_t base, uint8_t reg);

// The player's volume (0..99) on the selector's mixer level, when a card answers the reset.
void sb_set_volume(PortBus& ports, int16_t selector, int16_t volume);
// The player's volume as the selector's mixer level gives it: the right level x 20/3, rounded (0..100).
int16_t sb_read_volume(PortBus& ports, int16_t selector);
