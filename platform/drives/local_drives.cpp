#include "platform/drives/local_drives.hpp"

#include <sys/stat.h>

#include "cdrom/requests.hpp"
#include "platform/drives/disc_source.hpp"

namespace {
bool path_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}
}  // namespace

void load_drive(DriveState& drive, const DriveEntry& entry) {
    const uint32_t generation = drive.generation;
    drive = DriveState{};
    drive.generation = generation + 1;
    if (entry.kind != DRIVE_DEMO && entry.kind != DRIVE_EMPTY && !path_exists(entry.path)) {
        load_empty_drive(drive);
        drive_set_problem(drive, entry.path + ": no such file or folder");
        return;
    }
    switch (entry.kind) {
        case DRIVE_DEMO:
            load_demo_disc(drive);
            break;
        case DRIVE_EMPTY:
            load_empty_drive(drive);
            break;
        case DRIVE_DISC_FILE:
            load_disc_file(drive, entry.path);
            break;
        case DRIVE_CUE_SHEET:
            load_cue_sheet(drive, entry.path);
            break;
        case DRIVE_FOLDER:
            load_folder(drive, entry.path);
            break;
        case DRIVE_DEVICE:
            load_device(drive, entry.path);
            break;
    }
}

LocalDrives::LocalDrives(std::vector<DriveEntry> entries, Clock& clock) : entries_(std::move(entries)), clock_(clock) {
    if (entries_.size() > MAX_LOCAL_DRIVES) entries_.resize(MAX_LOCAL_DRIVES);
    states_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) load_drive(states_[i], entries_[i]);
}

InstallationCheck LocalDrives::installation_check() {
    return InstallationCheck{static_cast<int16_t>(states_.size()), FIRST_LOCAL_DRIVE};
}

DriveState* LocalDrives::find(int16_t drive) {
    const int index = drive - FIRST_LOCAL_DRIVE;
    if (index < 0 || static_cast<size_t>(index) >= states_.size()) return nullptr;
    return &states_[static_cast<size_t>(index)];
}

void LocalDrives::send_request(int16_t drive, DeviceRequest& request) {
    DriveState* state = find(drive);
    if (!state) {
        const uint16_t status = REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT;
        request.bytes[3] = static_cast<uint8_t>(status & 0xFF);
        request.bytes[4] = static_cast<uint8_t>(status >> 8);
        return;
    }
    virtual_drive_request(*state, clock_.now(), request);
}

std::string LocalDrives::disc_problem(int16_t drive) {
    const DriveState* state = find(drive);
    return state ? drive_problem(*state) : std::string();
}
