// Console fonts as charport reads them: PSF1 or PSF2, gzipped or not, and their Unicode tables
// mapped to code-page-437 order.
#include <algorithm>
#include <cstdint>
#include <string>

#include "font_export/character_set.hpp"
#include "font_export/psf_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PsfFont font;
    std::string problem;
    if (parse_psf(bytes, font, problem) && font.width <= 8) cp437_character_set(font, std::min(font.height, MAX_DOT_ROWS));
    return 0;
}
