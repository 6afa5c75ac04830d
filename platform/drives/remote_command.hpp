#pragma once
// What the desktop's remote control (media keys, playerctl, a panel widget) asks of a drive:
// taken on the session bus, carried by the drive server to the player attached to it, or
// carried out by the server itself as a plain CD player when no player is there.
#include <cstdint>
#include <vector>

enum RemoteAction : uint8_t {
    REMOTE_PLAY = 1,
    REMOTE_PAUSE,
    REMOTE_PLAY_PAUSE,
    REMOTE_STOP,
    REMOTE_NEXT,
    REMOTE_PREVIOUS,
    REMOTE_SEEK,    // value: the HSG frame to play on from
    REMOTE_VOLUME,  // value: 0..99, the player's volume scale
    REMOTE_LOOP,     // value: an MprisLoop
    REMOTE_SHUFFLE,  // value: 1 to play the disc jumbled, 0 in its order
    REMOTE_ACTIONS
};

struct RemoteCommand {
    RemoteAction action = REMOTE_PLAY;
    int16_t drive = 0;  // 3 = D:
    int32_t value = 0;
};

// Action (byte), drive (word), value (dword), little-endian.
std::vector<uint8_t> encode_remote_command(const RemoteCommand& command);
// False on a payload that is not one of ours (wrong size, unknown action).
bool decode_remote_command(const std::vector<uint8_t>& payload, RemoteCommand& command);

// The play modes of the player on screen: how it loops (0 none, 1 the track, 2 the list or
// disc; PLAYER_LOOPS and above are not one) and whether it plays jumbled. Two bytes.
constexpr uint8_t PLAYER_LOOPS = 3;
std::vector<uint8_t> encode_player_modes(uint8_t loop, bool shuffle);
bool decode_player_modes(const std::vector<uint8_t>& payload, uint8_t& loop, bool& shuffle);
