#include "font_export/character_set.hpp"

#include <unordered_map>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"

namespace {
constexpr const char* CONSOLE_FONT_FOLDER = "/usr/share/consolefonts/";
}  // namespace

std::string default_font_file(int size) {
    // Of the VGA-shaped fonts of each size, these leave the fewest codes of code page 437 blank
    // (Uni2-VGA16 lacks the half blocks).
    switch (size) {
        case 8:
            return std::string(CONSOLE_FONT_FOLDER) + "Uni2-VGA8.psf.gz";
        case 14:
            return std::string(CONSOLE_FONT_FOLDER) + "Uni2-VGA14.psf.gz";
        default:
            return std::string(CONSOLE_FONT_FOLDER) + "FullGreek-VGA16.psf.gz";
    }
}

CharacterSet cp437_character_set(const PsfFont& font, int size) {
    CharacterSet set;
    set.size = size;
    std::unordered_map<char32_t, size_t> glyph_of;
    for (size_t g = font.unicode.size(); g-- > 0;)
        for (char32_t character : font.unicode[g]) glyph_of[character] = g;
    for (int code = 0; code < 256; ++code) {
        size_t glyph = static_cast<size_t>(code);
        if (font.has_unicode_table) {
            // Code 0 has no character of its own and stays blank, as in the adapter's set.
            if (code == 0) continue;
            const auto found = glyph_of.find(cp437_to_unicode(static_cast<uint8_t>(code)));
            if (found == glyph_of.end()) continue;
            glyph = found->second;
        }
        if (glyph >= font.glyphs.size()) continue;
        const std::string& bitmap = font.glyphs[glyph];
        for (int r = 0; r < size && r < font.height; ++r) {
            const auto at = static_cast<size_t>(r * font.bytes_per_row);
            if (at < bitmap.size())
                set.rows[static_cast<size_t>(code)][static_cast<size_t>(r)] = static_cast<uint8_t>(bitmap[at]);
        }
    }
    return set;
}

bool load_character_set(const std::string& path, int size, CharacterSet& set, std::string& problem) {
    std::string bytes;
    if (!read_file_bytes(path, SETUP_FILE_LIMIT, bytes, problem)) return false;
    PsfFont font;
    if (!parse_psf(bytes, font, problem)) {
        problem = path + ": " + problem;
        return false;
    }
    // The adapter's glyphs are 8 dots wide; narrower ones fit, blank on the right.
    if (font.width > 8) {
        problem = path + ": its glyphs are " + std::to_string(font.width) + " dots wide, more than 8";
        return false;
    }
    if (font.height != size) {
        problem = path + ": has no glyphs " + std::to_string(size) + " dots tall (its glyphs are " +
                  std::to_string(font.height) + ")";
        return false;
    }
    set = cp437_character_set(font, size);
    return true;
}
