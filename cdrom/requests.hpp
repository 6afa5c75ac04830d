#pragma once
// Device-driver requests to one CD-ROM drive, and the few numbers made from the answers.
#include <cstdint>

#include "platform/drives/request_codes.hpp"

class DriverService;
struct DeviceRequest;

constexpr int16_t CD_STATUS_VALID = 1, CD_STATUS_PLAYING = 2, CD_STATUS_PAUSED = 4, CD_STATUS_DOOR_OPEN = 8,
                  CD_STATUS_DOOR_LOCKED = 16;
// The drive is stopped because its last play ran to its end (not because a client stopped it).
constexpr int16_t CD_STATUS_PLAY_ENDED = 32;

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
// The volume of output channel 0 (0..255) as the drive holds it, or -1 when it does not say.
int16_t cd_read_volume(DriverService& drives, int16_t drive);
// The buffers are the control blocks (11, 7 and 11 bytes); each returns the request's status word.
uint16_t cd_read_disc_info(DriverService& drives, int16_t drive, uint8_t* block);
uint16_t cd_read_track_info(DriverService& drives, int16_t drive, int16_t track, uint8_t* block);
uint16_t cd_read_qchannel(DriverService& drives, int16_t drive, uint8_t* block);
int16_t cd_disc_ready(DriverService& drives, int16_t drive);
