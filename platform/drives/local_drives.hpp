#pragma once
// The drives of this process: one virtual drive per entry of the drive list, numbered from D:,
// answering requests on the clock given.
#include <string>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/virtual_drive.hpp"

constexpr int16_t FIRST_LOCAL_DRIVE = 3;  // D:
constexpr size_t MAX_LOCAL_DRIVES = 23;   // D: to Z:

// Loads the disc an entry names into a drive (door closed, stopped). A path that does not
// exist gives a drive with no disc and says so in `problem`.
void load_drive(DriveState& drive, const DriveEntry& entry);

class LocalDrives final : public DriverService {
public:
    // Entries beyond Z: are left out.
    LocalDrives(std::vector<DriveEntry> entries, Clock& clock);
    InstallationCheck installation_check() override;
    void send_request(int16_t drive, DeviceRequest& request) override;
    std::string disc_problem(int16_t drive) override;

    // In drive-number order from FIRST_LOCAL_DRIVE.
    std::vector<DriveState>& drive_states() { return states_; }
    const std::vector<DriveEntry>& drive_entries() const { return entries_; }

private:
    DriveState* find(int16_t drive);
    std::vector<DriveEntry> entries_;
    std::vector<DriveState> states_;
    Clock& clock_;
};
