#include "cdrom/requests.hpp"

#include "cdrom/disc.hpp"
#include "platform/drives/driver_service.hpp"

namespace {
constexpr uint8_t REQUEST_HEADER_LENGTH = 13;

void put_word(DeviceRequest& request, size_t offset, uint16_t value) {
    request.bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    request.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void put_dword(DeviceRequest& request, size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) request.bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// A header with the status word zeroed; the reserved bytes stay zero.
DeviceRequest make_request(int16_t drive, uint8_t command) {
    DeviceRequest request;
    request.bytes[0] = REQUEST_HEADER_LENGTH;
    request.bytes[1] = static_cast<uint8_t>(drive);
    request.bytes[2] = command;
    return request;
}

// The transfer address (bytes 14..17) stays 0: the control block travels beside the request.
uint16_t send_ioctl(DriverService& drives, int16_t drive, uint8_t command, uint8_t* block, uint16_t length) {
    DeviceRequest request = make_request(drive, command);
    request.bytes[13] = 0;  // media descriptor
    put_word(request, 18, length);
    request.control = block;
    request.control_length = length;
    drives.send_request(drive, request);
    return request_status(request);
}

uint16_t ioctl_input(DriverService& drives, int16_t drive, uint8_t* block, uint16_t length) {
    return send_ioctl(drives, drive, CMD_IOCTL_INPUT, block, length);
}

void ioctl_output(DriverService& drives, int16_t drive, uint8_t* block, uint16_t length) {
    send_ioctl(drives, drive, CMD_IOCTL_OUTPUT, block, length);
}

void send_header_only(DriverService& drives, int16_t drive, uint8_t command) {
    DeviceRequest request = make_request(drive, command);
    drives.send_request(drive, request);
}

// The drive speaks Red Book addresses; everything above this layer counts from the end of the
// two-second pregap, so track 1 of an ordinary disc starts at frame 0.
void red_book_to_disc_frames(uint8_t& minute, uint8_t& second, uint8_t& frame) {
    const int32_t frames = msf_to_frames(minute, second, frame) - PREGAP_FRAMES;
    int16_t m = 0, s = 0, f = 0;
    frames_to_msf(frames, m, s, f);
    minute = static_cast<uint8_t>(m);
    second = static_cast<uint8_t>(s);
    frame = static_cast<uint8_t>(f);
}
}  // namespace

uint16_t request_status(const DeviceRequest& request) {
    return static_cast<uint16_t>(request.bytes[3] | (request.bytes[4] << 8));
}

int16_t cd_driver_present(DriverService& drives) { return drives.installation_check().drive_count != 0 ? 1 : 0; }

int16_t cd_drive_count(DriverService& drives) { return drives.installation_check().drive_count; }

int16_t cd_first_drive(DriverService& drives) { return drives.installation_check().first_drive; }

void cd_send_request(DriverService& drives, int16_t drive, DeviceRequest& request) {
    drives.send_request(drive, request);
}

void cd_stop(DriverService& drives, int16_t drive) {
    // A playing drive only pauses on STOP AUDIO; the second one clears the resume point.
    if (cd_status_flags(drives, drive) & CD_STATUS_PLAYING) cd_pause(drives, drive);
    send_header_only(drives, drive, CMD_STOP_AUDIO);
}

void cd_pause(DriverService& drives, int16_t drive) {
    // STOP AUDIO on a paused or stopped drive would throw its resume point away.
    if (!(cd_status_flags(drives, drive) & CD_STATUS_PLAYING)) return;
    send_header_only(drives, drive, CMD_STOP_AUDIO);
}

void cd_resume(DriverService& drives, int16_t drive) { send_header_only(drives, drive, CMD_RESUME_AUDIO); }

void cd_reset(DriverService& drives, int16_t drive) {
    uint8_t block[1] = {IOCTL_RESET};
    ioctl_output(drives, drive, block, sizeof block);
}

void cd_door_control(DriverService& drives, int16_t drive, int16_t action) {
    uint8_t block[2] = {0, 0};
    switch (action) {
        case DOOR_EJECT:
            block[0] = IOCTL_EJECT;
            ioctl_output(drives, drive, block, 1);
            break;
        case DOOR_CLOSE:
            block[0] = IOCTL_CLOSE_TRAY;
            ioctl_output(drives, drive, block, 1);
            break;
        case DOOR_UNLOCK:
        case DOOR_LOCK:
            block[0] = IOCTL_LOCK_DOOR;
            block[1] = action == DOOR_LOCK ? 1 : 0;
            ioctl_output(drives, drive, block, 2);
            break;
        default:
            break;
    }
}

void cd_set_volume(DriverService& drives, int16_t drive, uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3) {
    // Each input channel goes to the output channel of the same number.
    uint8_t block[9] = {IOCTL_AUDIO_CHANNEL, 0, v0, 1, v1, 2, v2, 3, v3};
    ioctl_output(drives, drive, block, sizeof block);
}

int16_t cd_read_volume(DriverService& drives, int16_t drive) {
    uint8_t block[9] = {IOCTL_AUDIO_CHANNEL_INFO};
    if (ioctl_input(drives, drive, block, sizeof block) & REQUEST_ERROR) return -1;
    return block[2];
}

void cd_play(DriverService& drives, int16_t drive, int32_t start, int32_t count) {
    DeviceRequest request = make_request(drive, CMD_PLAY_AUDIO);
    request.bytes[13] = 0;  // HSG addressing
    put_dword(request, 14, start);
    put_dword(request, 18, count);
    drives.send_request(drive, request);
}

void cd_seek(DriverService& drives, int16_t drive, int32_t frame) {
    DeviceRequest request = make_request(drive, CMD_SEEK);
    request.bytes[13] = 0;  // HSG addressing
    put_dword(request, 14, 0);
    put_word(request, 18, 0);
    put_dword(request, 20, frame);
    drives.send_request(drive, request);
}

int16_t cd_status_flags(DriverService& drives, int16_t drive) {
    int16_t flags = CD_STATUS_VALID;
    // A failed request leaves the zeroed fields: not paused, door closed and locked.
    uint8_t audio[11] = {IOCTL_AUDIO_STATUS};
    const uint16_t status = ioctl_input(drives, drive, audio, sizeof audio);
    if (status & REQUEST_BUSY) flags |= CD_STATUS_PLAYING;
    if (audio[1] & AUDIO_PAUSED) flags |= CD_STATUS_PAUSED;
    if (audio[1] & AUDIO_PLAY_ENDED) flags |= CD_STATUS_PLAY_ENDED;
    uint8_t device[5] = {IOCTL_DEVICE_STATUS};
    ioctl_input(drives, drive, device, sizeof device);
    if (device[1] & 1) flags |= CD_STATUS_DOOR_OPEN;
    if (!(device[1] & 2)) flags |= CD_STATUS_DOOR_LOCKED;
    return flags;
}

uint16_t cd_read_disc_info(DriverService& drives, int16_t drive, uint8_t* block) {
    block[0] = IOCTL_AUDIO_DISK_INFO;
    block[1] = block[2] = 0;
    for (int i = 7; i <= 10; ++i) block[i] = 0;
    const uint16_t status = ioctl_input(drives, drive, block, 11);
    red_book_to_disc_frames(block[5], block[4], block[3]);
    return status;
}

uint16_t cd_read_track_info(DriverService& drives, int16_t drive, int16_t track, uint8_t* block) {
    block[0] = IOCTL_AUDIO_TRACK_INFO;
    block[1] = static_cast<uint8_t>(track);
    block[2] = block[3] = block[4] = 0;
    block[6] = 0;
    const uint16_t status = ioctl_input(drives, drive, block, 7);
    red_book_to_disc_frames(block[4], block[3], block[2]);
    return status;
}

uint16_t cd_read_qchannel(DriverService& drives, int16_t drive, uint8_t* block) {
    block[0] = IOCTL_AUDIO_QCHANNEL;
    for (int i = 1; i <= 10; ++i) block[i] = 0;
    const uint16_t status = ioctl_input(drives, drive, block, 11);
    // Only the disc running time moves; the time within the track stays as the drive gave it.
    red_book_to_disc_frames(block[8], block[9], block[10]);
    return status;
}

int16_t cd_disc_ready(DriverService& drives, int16_t drive) {
    // A drive that has just closed its tray may need a few tries before it reads the disc.
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint8_t block[11] = {};
        if (!(cd_read_disc_info(drives, drive, block) & REQUEST_ERROR)) return 1;
    }
    return 0;
}
