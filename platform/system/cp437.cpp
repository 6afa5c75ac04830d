#include "platform/system/cp437.hpp"

#include <array>
#include <unordered_map>

#include "platform/system/unicode_text.hpp"

namespace {
constexpr std::array<char32_t, 256> CP437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

const std::unordered_map<char32_t, uint8_t>& reverse_table() {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        for (int code = 255; code >= 0; --code) t[CP437[code]] = static_cast<uint8_t>(code);
        for (int code = 0x20; code < 0x7F; ++code) t[static_cast<char32_t>(code)] = static_cast<uint8_t>(code);
        t[0x2211] = 228;  // n-ary summation, often typed for sigma
        t[0x03B2] = 225;  // beta, often typed for sharp s
        t[0x2205] = 237;
        t[0x2208] = 238;
        return t;
    }();
    return table;
}

size_t decode_utf8(std::string_view text, size_t i, char32_t& cp) { return utf8_sequence(text, i, cp); }
}  // namespace

char32_t cp437_to_unicode(uint8_t code) { return code == 0 ? U' ' : CP437[code]; }

size_t utf8_encode(char32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, utf8_encode(cp, bytes));
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
    };
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
        append_utf8(out, cp);
    }
    return out;
}

std::string cp437_glyph(uint8_t code, size_t count) {
    std::string glyph;
    append_utf8(glyph, cp437_to_unicode(code));
    std::string out;
    out.reserve(glyph.size() * count);
    for (size_t k = 0; k < count; ++k) out += glyph;
    return out;
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
    return out;
}

std::string utf8_to_cp437(std::string_view text) {
    const auto& table = reverse_table();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t len = b < 0x80 ? 0 : decode_utf8(text, i, cp);
        if (len == 0) {
            out += text[i];
            ++i;
            continue;
        }
        auto found = table.find(cp);
        out += found == table.end() ? '?' : static_cast<char>(found->second);
        i += len;
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decode_utf8(text, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string decode_mixed_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(text, i, cp);
        if (len == 0) {
            append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(text[i])));
            ++i;
        } else {
            out += text.substr(i, len);
            i += len;
        }
    }
    return out;
}

std::string decode_text_line(std::string_view line) {
    return is_valid_utf8(line) ? std::string(line) : cp437_to_utf8(line);
}

std::vector<std::string> decode_text_lines(std::vector<std::string> lines) {
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    bool utf8 = true;
    for (const std::string& line : lines) utf8 = utf8 && is_valid_utf8(line);
    if (!utf8) {
        for (std::string& line : lines) line = cp437_to_utf8(line);
        return lines;
    }
    if (!lines.empty() && std::string_view(lines[0]).substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        lines[0].erase(0, BYTE_ORDER_MARK.size());
    return lines;
}

std::vector<std::string> encode_text_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        std::string& kept = out.emplace_back();
        kept.reserve(line.size());
        // A line break held inside a text is written as its glyph, so it cannot split the line.
        for (char c : line) {
            if (c == '\n' || c == '\r') append_utf8(kept, cp437_to_unicode(static_cast<uint8_t>(c)));
            else kept += c;
        }
    }
    return out;
}
