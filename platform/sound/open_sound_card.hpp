#pragma once
// The sound card the environment puts in the machine: none when TUNEDEK_SB is "none", else the
// virtual SB16 at the base port its jumpers (BLASTER) say. Its sound and mixer are those of the
// card beside the drives when the drive service has one (the drive server's, or the in-process
// drives'), else of a silent card of its own.
#include <cstdint>
#include <memory>

#include "platform/clock/clock.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/sound/port_bus.hpp"

std::unique_ptr<PortBus> open_port_bus(Clock& clock, uint16_t card_base, DriverService& drives);
