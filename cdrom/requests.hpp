#pragma once
// Device-driver requests to one CD-ROM drive, and the few numbers made from the answers.
#include <cstdint>

class DriverService;
struct DeviceRequest;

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
constexpr uint8_t IOCTL_DEVICE_STATUS = 6, IOCTL_AUDIO_DISK_INFO = 10, IOCTL_AUDIO_TRACK_INFO = 11,
                  IOCTL_AUDIO_QCHANNEL = 12, IOCTL_AUDIO_STATUS = 15;
constexpr uint8_t IOCTL_EJECT = 0, IOCTL_LOCK_DOOR = 1, IOCTL_RESET = 2, IOCTL_AUDIO_CHANNEL = 3, IOCTL_CLOSE_TRAY = 5;

constexpr int16_t CD_STATUS_VALID = 1, CD_STATUS_PLAYING = 2, CD_STATUS_PAUSED = 4, CD_STATUS_DOOR_OPEN = 8,
                  CD_STATUS_DOOR_LOCKED = 16;

constexpr int16_t DOOR_EJECT = 1, DOOR_CLOSE = 2, DOOR_UNLOCK = 3, DOOR_LOCK = 4;

// The status word (bytes 3..4) the driver wrote into a request.
uint16_t request_status(const DeviceRequest& request);

int16_t cd_driver_present(DriverService& drives);
int16_t cd_drive_count(DriverService& drives);
int16_t cd_first_drive(DriverService& drives);
void cd_send_request(DriverService& drives, int16_t drive, DeviceRequest& request);
void cd_stop(DriverService& drives, int16_t drive);
void cd_pause(DriverService& drives, int16_t drive);
void cd_resume(DriverService& drives, int16_t drive);
void cd_reset(DriverService& drives, int16_t drive);
void cd_door_control(DriverService& drives, int16_t drive, int16_t action);
void cd_set_volume(DriverService& drives, int16_t drive, uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3);
void cd_play(DriverService& drives, int16_t drive, int32_t start, int32_t count);
void cd_seek(DriverService& drives, int16_t drive, int32_t frame);
int16_t cd_status_flags(DriverService& drives, int16_t drive);
// The buffers are the control blocks (11, 7 and 11 bytes); each returns the request's status word.
uint16_t cd_read_disc_info(DriverService& drives, int16_t drive, uint8_t* block);
uint16_t cd_read_track_info(DriverService& drives, int16_t drive, int16_t track, uint8_t* block);
uint16_t cd_read_qchannel(DriverService& drives, int16_t drive, uint8_t* block);
int16_t cd_disc_ready(DriverService& drives, int16_t drive);
