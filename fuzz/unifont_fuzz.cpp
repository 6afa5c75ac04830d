// Unifont .hex files, which big text reads its glyphs for other scripts from, then drawn.
#include <cstdint>
#include <string_view>

#include "core/big_font.hpp"
#include "fonts/big_font.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/unifont.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view hex(reinterpret_cast<const char*>(data), size);
    UnifontTable table;
    read_unifont_hex(table, hex);
    table.read = true;
    BigFont font;
    load_big_font(font, "");
    font.unifont = &table;
    TextScreen screen;
    screen_init(screen, 25);
    // The input is also the text: whatever its bytes, the drawing stays inside the screen.
    big_text(screen, font, 1, 1, 80, 25, hex.substr(0, 200));
    for (const char32_t code : table.codes) unifont_cells(unifont_glyph(table, code), 5, 10);
    return 0;
}
