#pragma once
// The numbers of the device-driver protocol that a drive and its callers share: command and
// control codes, status word bits and error codes, and the frame units of every address.
#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr int32_t FRAMES_PER_SECOND = 75;
constexpr int32_t FRAMES_PER_MINUTE = 4500;
constexpr int32_t PREGAP_FRAMES = 150;

constexpr uint8_t CMD_IOCTL_INPUT = 3, CMD_IOCTL_OUTPUT = 12, CMD_SEEK = 131, CMD_PLAY_AUDIO = 132,
                  CMD_STOP_AUDIO = 133, CMD_RESUME_AUDIO = 136;
constexpr uint16_t REQUEST_ERROR = 0x8000, REQUEST_BUSY = 0x0200, REQUEST_DONE = 0x0100;
// Error codes in the low byte of a failed request's status word.
constexpr uint16_t ERROR_UNKNOWN_UNIT = 1, ERROR_NOT_READY = 2, ERROR_UNKNOWN_COMMAND = 3, ERROR_BAD_LENGTH = 5,
                   ERROR_SECTOR_NOT_FOUND = 8, ERROR_GENERAL_FAILURE = 12;

// IOCTL control codes.
constexpr uint8_t IOCTL_AUDIO_CHANNEL_INFO = 4, IOCTL_DEVICE_STATUS = 6, IOCTL_AUDIO_DISK_INFO = 10, IOCTL_AUDIO_TRACK_INFO = 11,
                  IOCTL_AUDIO_QCHANNEL = 12, IOCTL_AUDIO_STATUS = 15;
// Bits of the audio status word (Audio Status Info): paused with a resume point; the drive
// stopped because its last play ran to the end of its range, and no command has moved it since.
constexpr uint8_t AUDIO_PAUSED = 1, AUDIO_PLAY_ENDED = 2;
constexpr uint8_t IOCTL_EJECT = 0, IOCTL_LOCK_DOOR = 1, IOCTL_RESET = 2, IOCTL_AUDIO_CHANNEL = 3, IOCTL_CLOSE_TRAY = 5;

// The player's volume 0..99 as a drive channel volume: 2.55 a step, except that the top of the
// player's scale is the drive's own full volume, so that the disc is heard as recorded.
constexpr int PLAYER_VOLUME_TOP = 99;
inline uint8_t drive_channel_volume(int player_volume) {
    if (player_volume >= PLAYER_VOLUME_TOP) return 255;
    return static_cast<uint8_t>(std::lround(std::max(player_volume, 0) * 2.55));
}
