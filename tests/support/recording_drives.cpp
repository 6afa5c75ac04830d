#include "support/recording_drives.hpp"

#include "cdrom/requests.hpp"

void set_request_status(DeviceRequest& request, uint16_t status) {
    request.bytes[3] = static_cast<uint8_t>(status & 0xFF);
    request.bytes[4] = static_cast<uint8_t>(status >> 8);
}

void RecordingDrives::send_request(int16_t drive, DeviceRequest& request) {
    RecordedRequest record;
    record.drive = drive;
    record.bytes = request.bytes;
    if (request.control) record.control.assign(request.control, request.control + request.control_length);
    requests.push_back(record);
    if (answer)
        answer(drive, request);
    else
        set_request_status(request, REQUEST_DONE);
}

size_t RecordingDrives::count(uint8_t command) const {
    size_t n = 0;
    for (const auto& r : requests) n += r.command() == command;
    return n;
}

size_t RecordingDrives::count_ioctl(uint8_t command, int code) const {
    size_t n = 0;
    for (const auto& r : requests) n += r.command() == command && r.code() == code;
    return n;
}
