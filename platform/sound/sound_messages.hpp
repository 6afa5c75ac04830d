#pragma once
// The sound card's messages between a player and the drive server that holds the card: a fetch
// of a block of DSP samples (answered with the block and the mixer's registers) and a mixer
// write (not answered). Payloads only; the message header is the drive protocol's.
#include <cstdint>
#include <vector>

#include "platform/sound/sound_card.hpp"

// Fetch: the reader's cursor (little-endian 64-bit, -1 for none) and a carry-on byte.
std::vector<uint8_t> encode_sound_fetch(int64_t cursor, bool carry_on);
bool decode_sound_fetch(const std::vector<uint8_t>& payload, int64_t& cursor, bool& carry_on);
// Block: the start index (64-bit), SOUND_BLOCK_SAMPLES samples, the 256 mixer registers.
std::vector<uint8_t> encode_sound_block(const SoundBlock& block);
bool decode_sound_block(const std::vector<uint8_t>& payload, SoundBlock& block);
// Mixer write: the register index and the value.
std::vector<uint8_t> encode_mixer_write(uint8_t index, uint8_t value);
bool decode_mixer_write(const std::vector<uint8_t>& payload, uint8_t& index, uint8_t& value);
