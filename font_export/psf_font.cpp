#include "font_export/psf_font.hpp"

#include <zlib.h>

#include <cstring>

namespace {
constexpr unsigned char PSF1_MAGIC[] = {0x36, 0x04};
constexpr unsigned char PSF2_MAGIC[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr unsigned char GZIP_MAGIC[] = {0x1F, 0x8B};
constexpr uint8_t PSF1_MODE512 = 0x01, PSF1_MODEHASTAB = 0x02, PSF1_MODESEQ = 0x04;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 0x01;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF, PSF1_STARTSEQ = 0xFFFE;
constexpr uint8_t PSF2_SEPARATOR = 0xFF, PSF2_STARTSEQ = 0xFE;
constexpr size_t PSF1_HEADER = 4, PSF2_HEADER = 32;
constexpr uint32_t PSF_MAX_DOTS = 64;  // rows and columns a console glyph may have

bool starts_with(const std::string& bytes, const unsigned char* magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
}

bool fail(std::string& problem, const std::string& what) {
    problem = what;
    return false;
}

bool glyph_count_in_range(uint64_t count, std::string& problem) {
    if (count >= 1 && count <= PSF_MAX_GLYPHS) return true;
    return fail(problem, "holds " + std::to_string(count) + " glyphs; a console font holds 1 to " +
                             std::to_string(PSF_MAX_GLYPHS));
}

void take_glyphs(const std::string& bytes, size_t offset, size_t count, size_t charsize, PsfFont& font) {
    font.glyphs.clear();
    for (size_t g = 0; g < count; ++g) font.glyphs.push_back(bytes.substr(offset + g * charsize, charsize));
    font.unicode.assign(count, {});
}

// Each glyph's entry lists the characters it stands for up to a separator; the sequences after a
// start mark (a letter with combining accents) name no single character and are passed over.
bool read_psf1_table(const std::string& bytes, size_t at, PsfFont& font, std::string& problem) {
    for (auto& characters : font.unicode) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > bytes.size()) return fail(problem, "its Unicode table runs past the end of the file");
            const uint16_t value = le16(bytes, at);
            at += 2;
            if (value == PSF1_SEPARATOR) break;
            if (value == PSF1_STARTSEQ)
                in_sequence = true;
            else if (!in_sequence)
                characters.push_back(value);
        }
    }
    return true;
}

// One UTF-8 character at `at`; 0 bytes taken when it is not valid.
size_t utf8_character(const std::string& bytes, size_t at, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        character = character << 6 | (next & 0x3F);
    }
    return length;
}

bool read_psf2_table(const std::string& bytes, size_t at, PsfFont& font, std::string& problem) {
    for (auto& characters : font.unicode) {
        bool in_sequence = false;
        for (;;) {
            if (at >= bytes.size()) return fail(problem, "its Unicode table runs past the end of the file");
            const auto value = static_cast<unsigned char>(bytes[at]);
            if (value == PSF2_SEPARATOR) {
                ++at;
                break;
            }
            if (value == PSF2_STARTSEQ) {
                in_sequence = true;
                ++at;
                continue;
            }
            char32_t character = 0;
            const size_t length = utf8_character(bytes, at, character);
            if (length == 0) return fail(problem, "its Unicode table is damaged");
            at += length;
            if (!in_sequence) characters.push_back(character);
        }
    }
    return true;
}

bool parse_psf1(const std::string& bytes, PsfFont& font, std::string& problem) {
    if (bytes.size() < PSF1_HEADER) return fail(problem, "is too short for a PSF1 header");
    const auto mode = static_cast<uint8_t>(bytes[2]);
    const auto charsize = static_cast<unsigned char>(bytes[3]);
    if (charsize == 0) return fail(problem, "has glyphs of no rows");
    const size_t count = mode & PSF1_MODE512 ? 512 : 256;
    if (PSF1_HEADER + count * charsize > bytes.size()) return fail(problem, "ends before its last glyph");
    font.height = charsize;
    font.width = 8;
    font.bytes_per_row = 1;
    take_glyphs(bytes, PSF1_HEADER, count, charsize, font);
    font.has_unicode_table = mode & (PSF1_MODEHASTAB | PSF1_MODESEQ);
    return !font.has_unicode_table || read_psf1_table(bytes, PSF1_HEADER + count * charsize, font, problem);
}

bool parse_psf2(const std::string& bytes, PsfFont& font, std::string& problem) {
    if (bytes.size() < PSF2_HEADER) return fail(problem, "is too short for a PSF2 header");
    const uint32_t header_size = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16);
    const uint32_t charsize = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
    if (header_size < PSF2_HEADER || header_size > bytes.size()) return fail(problem, "has a header size out of range");
    if (!glyph_count_in_range(count, problem)) return false;
    if (height < 1 || height > PSF_MAX_DOTS || width < 1 || width > PSF_MAX_DOTS)
        return fail(problem, "has glyphs of " + std::to_string(width) + " by " + std::to_string(height) + " dots");
    const uint32_t bytes_per_row = (width + 7) / 8;
    if (charsize != height * bytes_per_row) return fail(problem, "gives a glyph size that does not fit its dots");
    const uint64_t end = uint64_t{header_size} + uint64_t{count} * charsize;
    if (end > bytes.size()) return fail(problem, "ends before its last glyph");
    font.height = static_cast<int>(height);
    font.width = static_cast<int>(width);
    font.bytes_per_row = static_cast<int>(bytes_per_row);
    take_glyphs(bytes, header_size, count, charsize, font);
    font.has_unicode_table = flags & PSF2_HAS_UNICODE_TABLE;
    return !font.has_unicode_table || read_psf2_table(bytes, static_cast<size_t>(end), font, problem);
}

bool parse_unpacked(const std::string& bytes, PsfFont& font, std::string& problem) {
    font = PsfFont{};
    if (starts_with(bytes, PSF2_MAGIC, sizeof PSF2_MAGIC)) return parse_psf2(bytes, font, problem);
    if (starts_with(bytes, PSF1_MAGIC, sizeof PSF1_MAGIC)) return parse_psf1(bytes, font, problem);
    return fail(problem, "is no PSF console font (bad magic number)");
}
}  // namespace

bool gunzip(const std::string& packed, size_t limit, std::string& unpacked, std::string& problem) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail(problem, "cannot be unpacked");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    unpacked.clear();
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        unpacked.append(buffer, sizeof buffer - stream.avail_out);
        if (unpacked.size() > limit) {
            inflateEnd(&stream);
            return fail(problem, "unpacks to more than " + std::to_string(limit) + " bytes");
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return fail(problem, "is damaged gzip data");
    return true;
}

bool parse_psf(const std::string& bytes, PsfFont& font, std::string& problem) {
    // Unpacked once: gzip data inside gzip data is no font.
    std::string unpacked;
    if (starts_with(bytes, GZIP_MAGIC, sizeof GZIP_MAGIC)) {
        if (!gunzip(bytes, PSF_UNPACKED_LIMIT, unpacked, problem)) return false;
        return parse_unpacked(unpacked, font, problem);
    }
    return parse_unpacked(bytes, font, problem);
}
