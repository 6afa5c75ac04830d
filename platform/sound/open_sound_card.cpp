/*
 * Chooses the port bus: an empty one without a card, a VirtualSb16 when the drive service is also
 * a SoundCardLink, else a LocalSoundBlaster.
 */
#include "platform/sound/open_sound_card.hpp"

#include <cstdlib>

#include "platform/sound/virtual_sb16.hpp"

std::unique_ptr<PortBus> open_port_bus(Clock& clock, uint16_t card_base, DriverService& drives) {
    if (!sound_card_present(std::getenv("TUNEDEK_SB"))) return std::make_unique<EmptyPortBus>();
    if (auto* link = dynamic_cast<SoundCardLink*>(&drives)) return std::make_unique<VirtualSb16>(card_base, *link, clock);
    return std::make_unique<LocalSoundBlaster>(clock, card_base);
}
