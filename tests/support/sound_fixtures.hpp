#pragma once
// Sound for the Sound Blaster tests: a port bus that records every access, and test signals
// fed to a virtual card so that its DSP reads back exactly the bytes a test chose.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/port_bus.hpp"
#include "platform/sound/sound_card.hpp"

struct PortAccess {
    char kind;  // 'i' in, 'o' out
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};
std::string describe(const std::vector<PortAccess>& log);

// Records each access; reads are answered by `read` (FFh when unset), or by `inner` when given.
class RecordingPortBus final : public PortBus {
public:
    explicit RecordingPortBus(PortBus* inner = nullptr) : inner_(inner) {}
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    void idle(int32_t loops) override;
    std::vector<PortAccess> log;
    std::function<uint8_t(uint16_t port)> read;
    int32_t idle_loops = 0;

private:
    PortBus* inner_;
};

// Makes the card's DSP hear `bytes`, the first at sample index `first` (seconds x 22050).
void feed_dsp_bytes(SoundCard& card, int64_t first, const std::vector<uint8_t>& bytes);
// `count` samples of one byte from `first`.
void feed_dsp_constant(SoundCard& card, int64_t first, int64_t count, uint8_t byte);
// A sine tone of `frequency` Hz and `amplitude` (of 32767) for `seconds` from `from` (seconds).
void feed_tone(SoundCard& card, double from, double seconds, double frequency, double amplitude);
