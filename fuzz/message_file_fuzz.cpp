// The message file, "tunedek.msg", and the texts read out of it as the screens do.
#include <cstdint>
#include <string>

#include "core/message_table.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/system/trap_error.hpp"
#include "tui/messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_file("tunedek.msg", data, size);
    MessageTable table;
    try {
        load_message_file(table, path);
    } catch (const TrapError&) {
        return 0;
    }
    for (int16_t number = 0; number <= 120; ++number) {
        message_text(table, number);
        for (int slot = 0; slot < 20; ++slot) message_slot(table, number, 7, slot);
    }
    return 0;
}
