#pragma once
// The sound card the environment puts in the machine: none when TUNEDEK_SB is "none", else the
// virtual SB16 at the base port its jumpers (BLASTER) say.
#include <cstdint>
#include <memory>

#include "platform/clock/clock.hpp"
#include "platform/sound/port_bus.hpp"

std::unique_ptr<PortBus> open_port_bus(Clock& clock, uint16_t card_base);
