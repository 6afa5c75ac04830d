#include "platform/sound/sound_messages.hpp"

#include <algorithm>

namespace {
constexpr size_t FETCH_SIZE = 9;
constexpr size_t BLOCK_SIZE = 8 + SOUND_BLOCK_SAMPLES + 256;

void put64(std::vector<uint8_t>& out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
}

int64_t get64(const uint8_t* in) {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(in[k]) << (8 * k);
    return static_cast<int64_t>(bits);
}
}  // namespace

std::vector<uint8_t> encode_sound_fetch(int64_t cursor, bool carry_on) {
    std::vector<uint8_t> out;
    put64(out, cursor);
    out.push_back(carry_on ? 1 : 0);
    return out;
}

bool decode_sound_fetch(const std::vector<uint8_t>& payload, int64_t& cursor, bool& carry_on) {
    if (payload.size() != FETCH_SIZE || payload[8] > 1) return false;
    cursor = get64(payload.data());
    carry_on = payload[8] == 1;
    return true;
}

std::vector<uint8_t> encode_sound_block(const SoundBlock& block) {
    std::vector<uint8_t> out;
    out.reserve(BLOCK_SIZE);
    put64(out, block.start);
    out.insert(out.end(), block.samples.begin(), block.samples.end());
    out.insert(out.end(), block.mixer.registers.begin(), block.mixer.registers.end());
    return out;
}

bool decode_sound_block(const std::vector<uint8_t>& payload, SoundBlock& block) {
    if (payload.size() != BLOCK_SIZE) return false;
    block.start = get64(payload.data());
    const auto* samples = payload.data() + 8;
    std::copy(samples, samples + SOUND_BLOCK_SAMPLES, block.samples.begin());
    std::copy(samples + SOUND_BLOCK_SAMPLES, samples + SOUND_BLOCK_SAMPLES + 256, block.mixer.registers.begin());
    return true;
}

std::vector<uint8_t> encode_mixer_write(uint8_t index, uint8_t value) { return {index, value}; }

bool decode_mixer_write(const std::vector<uint8_t>& payload, uint8_t& index, uint8_t& value) {
    if (payload.size() != 2) return false;
    index = payload[0];
    value = payload[1];
    return true;
}
