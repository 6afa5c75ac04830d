#include "platform/drives/remote_command.hpp"

std::vector<uint8_t> encode_remote_command(const RemoteCommand& command) {
    const auto drive = static_cast<uint16_t>(command.drive);
    const auto value = static_cast<uint32_t>(command.value);
    return {command.action,
            static_cast<uint8_t>(drive & 0xFF),
            static_cast<uint8_t>(drive >> 8),
            static_cast<uint8_t>(value & 0xFF),
            static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF),
            static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> encode_player_modes(uint8_t loop, bool shuffle) {
    return {loop, static_cast<uint8_t>(shuffle ? 1 : 0)};
}

bool decode_player_modes(const std::vector<uint8_t>& payload, uint8_t& loop, bool& shuffle) {
    if (payload.size() != 2 || payload[0] >= PLAYER_LOOPS || payload[1] > 1) return false;
    loop = payload[0];
    shuffle = payload[1] != 0;
    return true;
}

bool decode_remote_command(const std::vector<uint8_t>& payload, RemoteCommand& command) {
    if (payload.size() != 7 || payload[0] < REMOTE_PLAY || payload[0] >= REMOTE_ACTIONS) return false;
    command.action = static_cast<RemoteAction>(payload[0]);
    command.drive = static_cast<int16_t>(payload[1] | (payload[2] << 8));
    command.value = static_cast<int32_t>(static_cast<uint32_t>(payload[3]) | (static_cast<uint32_t>(payload[4]) << 8) |
                                         (static_cast<uint32_t>(payload[5]) << 16) |
                                         (static_cast<uint32_t>(payload[6]) << 24));
    return true;
}
