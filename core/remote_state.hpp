#pragma once
// What this player last told the drive server for the desktop's remote control, so that it
// tells again only what changed.
#include <cstdint>

#include "platform/drives/player_titles.hpp"

struct RemoteState {
    int16_t attached_drive = -1;  // -1: not attached yet
    bool on_bus = true;
    int8_t bus_allowed = -1;  // TUNEDEK_MPRIS, read once: -1 not yet, 0 off, 1 on
    bool titles_sent = false;
    PlayerTitles sent;
    int16_t sent_loop = -1;  // -1: no modes sent yet
    bool sent_shuffle = false;
};
