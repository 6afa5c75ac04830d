// ".disc" descriptions of silent discs.
#include <cstdint>
#include <string>

#include "platform/drives/disc_source.hpp"
#include "platform/system/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DiscLayout layout;
    std::string problem;
    if (parse_disc_description(split_text_lines(bytes), "fuzz.disc", layout, problem)) {
        if (layout.track_starts.empty() || layout.lead_out <= layout.track_starts.back()) __builtin_trap();
        DriveState drive;
        insert_disc_layout(drive, layout);
    } else if (problem.empty() || !layout.track_starts.empty()) {
        __builtin_trap();
    }
    return 0;
}
