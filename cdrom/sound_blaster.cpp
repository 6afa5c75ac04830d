#include "cdrom/sound_blaster.hpp"

#include <cmath>
#include <string>

#include "platform/sound/port_bus.hpp"

namespace {
uint8_t selector_register(int16_t selector) {
    if (selector == MIXER_MASTER) return MIXER_MASTER_REGISTER;
    if (selector == MIXER_CD) return MIXER_CD_REGISTER;
    return 0;
}
}  // namespace

int32_t hex_value(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        int digit = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c) - 48;
        if (digit > 9) digit -= 7;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

uint16_t sb_base_port(const char* blaster) {
    const std::string text = blaster ? blaster : "";
    const size_t a = text.find('A');
    const std::string digits = a == std::string::npos ? "220" : text.substr(a + 1, 3);
    return static_cast<uint16_t>(hex_value(digits));
}

int16_t sb_dsp_reset(PortBus& ports) {
    ports.in8(SB_STATUS_PORT);
    ports.out8(SB_RESET_PORT, 1);
    for (int k = 0; k < 4; ++k) ports.in8(SB_RESET_PORT);
    ports.out8(SB_RESET_PORT, 0);
    for (int poll = 0; poll < SB_RESET_POLLS; ++poll) {
        if (!(ports.in8(SB_STATUS_PORT) & 0x80)) continue;
        if (ports.in8(SB_READ_PORT) == SB_DSP_ANSWER) return 1;
    }
    return 0;
}

uint8_t sb_read_sample(PortBus& ports, uint16_t base) {
    ports.out8(static_cast<uint16_t>(base + SB_WRITE_OFFSET), SB_DIRECT_INPUT);
    return ports.in8(static_cast<uint16_t>(base + SB_READ_OFFSET));
}

void sb_mixer_read(PortBus& ports, int16_t selector, int16_t& left, int16_t& right) {
    const uint8_t reg = selector_register(selector);
    if (!reg) return;
    ports.out8(SB_MIXER_INDEX_PORT, reg);
    const uint8_t value = ports.in8(SB_MIXER_DATA_PORT);
    left = static_cast<int16_t>((value >> 4) & 0x0F);
    right = static_cast<int16_t>(value & 0x0F);
}

void sb_mixer_write(PortBus& ports, int16_t selector, int16_t left, int16_t right) {
    const uint8_t reg = selector_register(selector);
    if (!reg) return;
    // The right level is not masked: a value above 15 reaches the left nibble, as it always has.
    const auto value = static_cast<uint8_t>((left << 4) | right);
    ports.out8(SB_MIXER_INDEX_PORT, reg);
    ports.out8(SB_MIXER_DATA_PORT, value);
}

void sb_mixer_set(PortBus& ports, uint16_t base, uint8_t reg, uint8_t value) {
    ports.out8(static_cast<uint16_t>(base + SB_MIXER_INDEX_OFFSET), reg);
    ports.out8(static_cast<uint16_t>(base + SB_MIXER_DATA_OFFSET), value);
}

uint8_t sb_mixer_get(PortBus& ports, uint16_t base, uint8_t reg) {
    ports.out8(static_cast<uint16_t>(base + SB_MIXER_INDEX_OFFSET), reg);
    return ports.in8(static_cast<uint16_t>(base + SB_MIXER_DATA_OFFSET));
}

void sb_set_volume(PortBus& ports, int16_t selector, int16_t volume) {
    if (!sb_dsp_reset(ports)) return;
    const auto level = static_cast<int16_t>(std::nearbyint(volume / 6.6));
    sb_mixer_write(ports, selector, level, level);
}

int16_t sb_read_volume(PortBus& ports, int16_t selector) {
    int16_t level = 0;
    // Both outputs aimed at one variable: the right level, stored last, is the one kept.
    sb_mixer_read(ports, selector, level, level);
    return static_cast<int16_t>(std::nearbyint(level * 6.6667));
}
