#include "platform/sound/open_sound_card.hpp"

#include <cstdlib>

#include "platform/sound/virtual_sb16.hpp"

std::unique_ptr<PortBus> open_port_bus(Clock& clock, uint16_t card_base) {
    if (!sound_card_present(std::getenv("TUNEDEK_SB"))) return std::make_unique<EmptyPortBus>();
    return std::make_unique<LocalSoundBlaster>(clock, card_base);
}
