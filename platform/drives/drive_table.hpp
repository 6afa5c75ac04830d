#pragma once
// The drives a user names in TUNEDEK_CDROM: entries separated by ";", the first becoming D:.
#include <cstdint>
#include <string>
#include <vector>

enum DriveKind : uint8_t {
    DRIVE_DEMO,       // "demo": the built-in demo disc
    DRIVE_EMPTY,      // "empty": a drive with no disc
    DRIVE_DISC_FILE,  // a ".disc" file: a silent disc described by its track starts
    DRIVE_CUE_SHEET,  // a ".cue" file: a CD image or rip
    DRIVE_FOLDER,     // a folder: audio files, one per track, or .cue files for a changer
    DRIVE_DEVICE,     // a device under /dev/: a physical drive
};

struct DriveEntry {
    DriveKind kind = DRIVE_EMPTY;
    std::string path;  // the entry as written (without surrounding blanks)
};

// `tunedek_cdrom` is the variable's value, or nullptr when it is unset. Unset gives the demo
// disc; set but empty gives no drive at all. The kind follows from the entry's text alone.
std::vector<DriveEntry> parse_drive_list(const char* tunedek_cdrom);
DriveKind drive_kind_of(const std::string& entry);
