// The settings file, "tunedek.cfg".
#include <cstdint>
#include <string>

#include "config/settings.hpp"
#include "core/message_table.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/system/trap_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_file("tunedek.cfg", data, size);
    MessageTable messages;
    SettingsTable settings;
    load_default_settings(settings, messages, fuzz_folder());
    try {
        read_settings_file(settings, messages, path);
    } catch (const TrapError&) {
    }
    return 0;
}
