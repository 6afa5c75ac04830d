// Big-font files, as the font editor saves them and charport writes them.
#include <cstdint>
#include <string>

#include "core/big_font.hpp"
#include "fonts/big_font.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/system/trap_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_file("tunedek.fnt", data, size);
    BigFont font;
    try {
        load_big_font(font, path);
    } catch (const TrapError&) {
    }
    return 0;
}
