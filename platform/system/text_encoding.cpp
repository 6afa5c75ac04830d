#include "platform/system/text_encoding.hpp"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/system/cp437.hpp"

const char* const CODE_PAGE_FALLBACK = "WINDOWS-1252";

namespace {
struct CodePage {
    const char* detected;  // as uchardet names it
    const char* iconv;     // what the text is converted from
    const char* shown;
};

// Where uchardet names a standard code page, the Windows page that extends it is read instead:
// the files came from Windows tools, and the extension only adds characters. ISO-8859-2 is left
// out: uchardet names it for short French or German lines too, which Windows-1250 would misread.
constexpr std::array<CodePage, 13> CODE_PAGES = {{
    {"WINDOWS-1252", "WINDOWS-1252", "Latin-1"},
    {"ISO-8859-1", "WINDOWS-1252", "Latin-1"},
    {"ASCII", "WINDOWS-1252", "Latin-1"},
    {"WINDOWS-1251", "WINDOWS-1251", "Windows-1251"},
    {"WINDOWS-1250", "WINDOWS-1250", "Windows-1250"},
    {"SHIFT_JIS", "CP932", "Shift-JIS"},
    {"GB18030", "GB18030", "GB18030"},
    {"GBK", "GB18030", "GB18030"},
    {"GB2312", "GB18030", "GB18030"},
    {"BIG5", "CP950", "Big5"},
    {"EUC-KR", "CP949", "EUC-KR"},
    {"UHC", "CP949", "EUC-KR"},
    {"KOI8-R", "KOI8-R", "KOI8-R"},
}};

// Windows-1252 characters 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

bool iconv_to_utf8(std::string_view bytes, const char* from, std::string& out) {
    const iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    out.clear();
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    std::array<char, 4096> buffer;
    for (;;) {
        char* to = buffer.data();
        size_t to_left = buffer.size();
        const size_t done = iconv(cd, in_left > 0 ? &in : nullptr, &in_left, &to, &to_left);
        out.append(buffer.data(), buffer.size() - to_left);
        if (done != static_cast<size_t>(-1)) {
            if (in_left == 0) break;
            continue;
        }
        if (errno != E2BIG) return false;  // a byte without a character, or a cut-off sequence
    }
    return true;
}
}  // namespace

std::string detect_code_page(std::string_view bytes) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    if (!detector) return CODE_PAGE_FALLBACK;
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return CODE_PAGE_FALLBACK;
    uchardet_data_end(detector.get());
    const std::string_view found = uchardet_get_charset(detector.get());
    for (const CodePage& page : CODE_PAGES)
        if (found == page.detected) return page.iconv;
    return CODE_PAGE_FALLBACK;
}

std::string code_page_name(const std::string& code_page) {
    for (const CodePage& page : CODE_PAGES)
        if (code_page == page.iconv) return page.shown;
    return code_page;
}

std::string code_page_to_utf8(std::string_view bytes, const std::string& code_page) {
    std::string out;
    if (code_page != CODE_PAGE_FALLBACK && iconv_to_utf8(bytes, code_page.c_str(), out)) return out;
    return windows_1252_to_utf8(bytes);
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        append_utf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
}
