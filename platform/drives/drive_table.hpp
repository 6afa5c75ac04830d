#pragma once
// The drives a user names in TUNEDEK_CDROM: entries separated by ";", the first becoming D:.
#include <cstdint>
#include <string>
#include <vector>

enum DriveKind : uint8_t {
    DRIVE_DEMO,        // "demo": the built-in demo disc
    DRIVE_EMPTY,       // "empty": a drive with no disc
    DRIVE_DISC_FILE,   // a ".disc" file: a silent disc described by its track starts
    DRIVE_CUE_SHEET,   // a ".cue" file: a CD image or rip
    DRIVE_FOLDER,      // a folder: audio files, one per track, or .cue files for a changer
    DRIVE_DEVICE,      // a device under /dev/: a physical drive, read digitally
    DRIVE_ANALOG,      // "analog:" and a device: a physical drive that plays by itself
    DRIVE_CDIO_IMAGE,  // "cdio:" and a CUE sheet: an image in a physical drive's place (tests)
};

constexpr const char* ANALOG_PREFIX = "analog:";
constexpr const char* CDIO_IMAGE_PREFIX = "cdio:";

struct DriveEntry {
    DriveKind kind = DRIVE_EMPTY;
    std::string path;  // the entry as written (without surrounding blanks)
};

// `tunedek_cdrom` is the variable's value, or nullptr when it is unset. Unset gives the
// machine's CD-ROM drives, or the demo disc when it has none; set but empty gives no drive at
// all. The kind follows from the entry's text alone.
std::vector<DriveEntry> parse_drive_list(const char* tunedek_cdrom);
// The drives of an unset list, given the devices found.
std::vector<DriveEntry> default_drive_list(const std::vector<std::string>& devices);
DriveKind drive_kind_of(const std::string& entry);
