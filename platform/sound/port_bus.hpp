#pragma once
// The PC's I/O ports as the player's sound-card code sees them: a byte in, a byte out. The card
// behind them decodes its own addresses; a port nothing answers on reads FFh, as an empty ISA
// bus does.
#include <cstdint>

constexpr uint8_t EMPTY_PORT = 0xFF;

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    // The time of `loops` passes of an empty counting loop goes by between two port accesses
    // (a delay loop). A card that samples its input in time moves on by that much.
    virtual void idle(int32_t loops) { (void)loops; }
};

// A bus with no card on it.
class EmptyPortBus final : public PortBus {
public:
    uint8_t in8(uint16_t) override { return EMPTY_PORT; }
    void out8(uint16_t, uint8_t) override {}
};

// A bus with nothing on it, for a machine without a sound card. It holds no state.
PortBus& empty_port_bus();
