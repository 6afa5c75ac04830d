#include "support/psf_fixtures.hpp"

#include <zlib.h>

#include "platform/system/cp437.hpp"

namespace {
void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}
}  // namespace

PsfFixture numbered_fixture(int count, int height, char32_t first) {
    PsfFixture font;
    font.height = height;
    for (int g = 0; g < count; ++g) {
        std::string glyph;
        for (int r = 0; r < height; ++r) glyph += static_cast<char>((g ^ r) & 0xFF);
        font.glyphs.push_back(glyph);
        if (first != 0) font.characters.push_back({first + static_cast<char32_t>(g)});
    }
    return font;
}

std::string psf1_bytes(const PsfFixture& font) {
    std::string out = {0x36, 0x04};
    const bool table = !font.characters.empty();
    out += static_cast<char>((font.glyphs.size() > 256 ? 0x01 : 0) | (table ? 0x02 : 0));
    out += static_cast<char>(font.height);
    // PSF1 holds 256 or 512 glyphs: a smaller fixture is padded with blank, unmapped ones.
    const size_t count = font.glyphs.size() > 256 ? 512 : 256;
    for (size_t g = 0; g < count; ++g)
        out += g < font.glyphs.size() ? font.glyphs[g] : std::string(static_cast<size_t>(font.height), '\0');
    if (table)
        for (size_t g = 0; g < count; ++g) {
            if (g < font.characters.size())
                for (char32_t c : font.characters[g]) put16(out, c);
            put16(out, 0xFFFF);
        }
    return out;
}

std::string psf2_bytes(const PsfFixture& font) {
    std::string out = "\x72\xB5\x4A\x86";
    const bool table = !font.characters.empty();
    const uint32_t row_bytes = static_cast<uint32_t>((font.width + 7) / 8);
    for (uint32_t value : {0u, 32u, table ? 1u : 0u, static_cast<uint32_t>(font.glyphs.size()),
                           static_cast<uint32_t>(font.height) * row_bytes, static_cast<uint32_t>(font.height),
                           static_cast<uint32_t>(font.width)})
        put32(out, value);
    for (const auto& glyph : font.glyphs) out += glyph;
    if (table)
        for (const auto& characters : font.characters) {
            for (char32_t c : characters) append_utf8(out, c);
            out += '\xFF';
        }
    return out;
}

std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
