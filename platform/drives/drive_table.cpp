#include "platform/drives/drive_table.hpp"

#include <strings.h>

#include "platform/drives/cd_device.hpp"

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool ends_with_ignoring_case(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    return text.size() > tail.size() && strcasecmp(text.c_str() + text.size() - tail.size(), suffix) == 0;
}
}  // namespace

DriveKind drive_kind_of(const std::string& entry) {
    if (entry == "demo") return DRIVE_DEMO;
    if (entry == "empty") return DRIVE_EMPTY;
    if (entry.rfind(ANALOG_PREFIX, 0) == 0) return DRIVE_ANALOG;
    if (entry.rfind(CDIO_IMAGE_PREFIX, 0) == 0) return DRIVE_CDIO_IMAGE;
    if (entry.rfind("/dev/", 0) == 0) return DRIVE_DEVICE;
    if (ends_with_ignoring_case(entry, ".disc")) return DRIVE_DISC_FILE;
    if (ends_with_ignoring_case(entry, ".cue")) return DRIVE_CUE_SHEET;
    return DRIVE_FOLDER;
}

std::vector<DriveEntry> default_drive_list(const std::vector<std::string>& devices) {
    if (devices.empty()) return {DriveEntry{DRIVE_DEMO, "demo"}};
    std::vector<DriveEntry> entries;
    for (const std::string& device : devices) entries.push_back(DriveEntry{DRIVE_DEVICE, device});
    return entries;
}

std::vector<DriveEntry> parse_drive_list(const char* tunedek_cdrom) {
    if (tunedek_cdrom == nullptr) return default_drive_list(find_cd_devices());
    std::vector<DriveEntry> entries;
    const std::string list(tunedek_cdrom);
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        const std::string entry = trimmed(list.substr(begin, end - begin));
        if (!entry.empty()) entries.push_back(DriveEntry{drive_kind_of(entry), entry});
        begin = end + 1;
    }
    return entries;
}
