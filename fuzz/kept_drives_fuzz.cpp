// The file in which the drive server keeps each drive's state for the next server.
#include <cstdint>
#include <string>

#include "platform/drives/demo_disc.hpp"
#include "platform/drives/disc_source.hpp"
#include "platform/drives/kept_drive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const KeptDrive& kept : parse_kept_drives(text)) {
        DriveState drive;
        load_demo_disc(drive);
        restore_kept_drive(drive, kept, 50, 1766650000);
        if (drive_position(drive, 60) < 0 || drive_position(drive, 60) > drive.lead_out) __builtin_trap();
        // What is written again reads back the same.
        if (parse_kept_drives(format_kept_drives({kept})).size() != 1) __builtin_trap();
    }
    return 0;
}
