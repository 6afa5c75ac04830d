#include "support/sound_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string describe(const std::vector<PortAccess>& log) {
    std::string out;
    char line[32];
    for (const PortAccess& a : log) {
        std::snprintf(line, sizeof line, "%s %03Xh %02Xh\n", a.kind == 'i' ? "in " : "out", a.port, a.value);
        out += line;
    }
    return out;
}

uint8_t RecordingPortBus::in8(uint16_t port) {
    uint8_t value = EMPTY_PORT;
    if (inner_) {
        value = inner_->in8(port);
    } else if (read) {
        value = read(port);
    }
    log.push_back({'i', port, value});
    return value;
}

void RecordingPortBus::out8(uint16_t port, uint8_t value) {
    log.push_back({'o', port, value});
    if (inner_) inner_->out8(port, value);
}

void RecordingPortBus::idle(int32_t loops) {
    idle_loops += loops;
    if (inner_) inner_->idle(loops);
}

void feed_dsp_bytes(SoundCard& card, int64_t first, const std::vector<uint8_t>& bytes) {
    // Both pairs of a DSP sample carry (byte - 127) x 256 on both channels, which reads back as the byte.
    std::vector<int16_t> stereo;
    stereo.reserve(bytes.size() * 4);
    for (uint8_t b : bytes) {
        const auto v = static_cast<int16_t>(std::clamp((b - DSP_SILENCE) * 256, -32768, 32767));
        for (int k = 0; k < 4; ++k) stereo.push_back(v);
    }
    card.feed(0, stereo.data(), static_cast<int64_t>(bytes.size()) * 2,
              static_cast<double>(first) / DSP_SAMPLES_PER_SECOND);
}

void feed_dsp_constant(SoundCard& card, int64_t first, int64_t count, uint8_t byte) {
    feed_dsp_bytes(card, first, std::vector<uint8_t>(static_cast<size_t>(count), byte));
}

void feed_tone(SoundCard& card, double from, double seconds, double frequency, double amplitude) {
    const auto pairs = static_cast<int64_t>(seconds * CARD_OUTPUT_RATE);
    std::vector<int16_t> stereo(static_cast<size_t>(pairs) * 2);
    for (int64_t k = 0; k < pairs; ++k) {
        const double t = from + static_cast<double>(k) / CARD_OUTPUT_RATE;
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * t)));
        stereo[static_cast<size_t>(2 * k)] = v;
        stereo[static_cast<size_t>(2 * k + 1)] = v;
    }
    card.feed(0, stereo.data(), pairs, from);
}
