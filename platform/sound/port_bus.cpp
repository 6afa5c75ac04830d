/*
 * Hands out one shared empty bus, created at the first call.
 */
#include "platform/sound/port_bus.hpp"

PortBus& empty_port_bus() {
    static EmptyPortBus bus;
    return bus;
}
