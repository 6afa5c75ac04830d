/*
 * Decodes, measures, cuts and cleans UTF-8 text in layers. utf8_sequence validates one sequence,
 * grapheme_length joins sequences into a cluster by utf8proc's break rules, and the column, cut
 * and count functions walk a text by those lengths. The walks rely on a length above 0 before the
 * end of the text, or they would not finish. The functions that prepare text for output replace
 * control codes, and no state is kept between calls.
 */
#include "platform/system/unicode_text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include "platform/system/cp437.hpp"

namespace {
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Takes a code point, not a byte: 0x80 to 0x9F are also ordinary continuation bytes inside longer
// sequences.
bool is_control(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }
}  // namespace

// After a return of 0, `cp` may hold a half-built value, so the length must be tested before it is
// used.
size_t utf8_sequence(std::string_view text, size_t i, char32_t& cp) {
    if (i >= text.size()) return 0;
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // Two-byte leads start at C2, since C0 and C1 could only begin overlong forms; continuation
    // bytes fall through to 0 as well.
    const size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (b0 >= 0xF5 || len == 0 || i + len > text.size()) return 0;
    // The mask keeps the lead byte's payload and each further byte adds six bits: E2 82 AC gives
    // 2, then 0x82, then 0x20AC.
    cp = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Well-formed bytes can still carry a forbidden value: E0 80 80 passes the loop above but
    // decodes to 0, which needs no three bytes.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

size_t grapheme_length(std::string_view text, size_t at) {
    char32_t first = 0;
    size_t len = utf8_sequence(text, at, first);
    if (len == 0) return at < text.size() ? 1 : 0;
    // CR LF is one cluster to utf8proc, but a control code is shown as a glyph of its own.
    if (is_control(first)) return len;
    // The state must live through the whole loop: two neighbours alone cannot tell whether a
    // regional indicator completes a flag or starts the next one.
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = static_cast<utf8proc_int32_t>(first);
    size_t end = at + len;
    while (end < text.size()) {
        char32_t cp = 0;
        const size_t next = utf8_sequence(text, end, cp);
        if (next == 0 || is_control(cp)) break;
        if (utf8proc_grapheme_break_stateful(previous, static_cast<utf8proc_int32_t>(cp), &state)) break;
        previous = static_cast<utf8proc_int32_t>(cp);
        end += next;
    }
    return end - at;
}

int cluster_columns(std::string_view cluster) {
    // An emoji sequence (joined, with a skin tone or a presentation selector, or a flag) is one
    // wide picture; any other cluster takes what its characters take, as terminals count them:
    // a spacing vowel sign beside its letter takes a column of its own.
    int columns = 0;
    bool picture = false;
    for (size_t i = 0; i < cluster.size();) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(cluster, i, cp);
        if (len == 0) return 1;
        // The first character decides whether a later joiner means a picture, because U+200D also
        // occurs in clusters of Indic letters, which are counted by character.
        if (i == 0)
            picture = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 2 || (cp >= 0x1F1E6 && cp <= 0x1F1FF) ||
                      cp >= 0x1F000;
        // U+FE0F asks for the emoji form whatever came first, so U+2764 followed by it takes two
        // columns.
        if (i > 0 && (cp == 0xFE0F || (picture && (cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
                                                   (cp >= 0x1F1E6 && cp <= 0x1F1FF)))))
            return 2;
        const auto code = static_cast<utf8proc_int32_t>(cp);
        // A spacing mark counts as 1 whatever width utf8proc gives it: U+0915 with U+093E makes 1
        // + 1 = 2.
        columns += utf8proc_category(code) == UTF8PROC_CATEGORY_MC ? 1 : std::max(0, utf8proc_charwidth(code));
        i += len;
    }
    // Raises a lone combining mark or an empty cluster from 0 to 1.
    return std::clamp(columns, 1, 2);
}

int text_columns(std::string_view text) {
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t len = grapheme_length(text, i);
        columns += cluster_columns(text.substr(i, len));
        i += len;
    }
    return columns;
}

std::string_view cut_to_columns(std::string_view text, int columns) {
    int used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = grapheme_length(text, i);
        const int width = cluster_columns(text.substr(i, len));
        // Stops at the first cluster that does not fit, even if a narrower one follows. With 3
        // columns, two wide characters keep only the first; with 0 or fewer, nothing is kept.
        if (used + width > columns) break;
        used += width;
        i += len;
    }
    return text.substr(0, i);
}

std::string fit_to_columns(std::string_view text, int columns) {
    const std::string_view kept = cut_to_columns(text, columns);
    std::string out(kept);
    // The kept part is measured again because a wide character may have left a column free. The
    // lower bound keeps a negative count from becoming a huge size.
    out.append(static_cast<size_t>(std::max(0, columns - text_columns(kept))), ' ');
    return out;
}

// Cutting "a" and a three-byte character at 3 bytes steps back to 1 and keeps "a". Clusters may
// still be split.
std::string_view utf8_prefix(std::string_view text, size_t bytes) {
    if (bytes >= text.size()) return text;
    size_t end = bytes;
    // Back to the lead byte of a sequence the cut would split.
    for (size_t back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
    // No lead byte within three steps means stray continuation bytes, so the cut stays where it
    // was asked for.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = bytes;
    return text.substr(0, end);
}

size_t cluster_offset(std::string_view text, size_t index) {
    size_t i = 0;
    for (size_t k = 0; k < index && i < text.size(); ++k) i += grapheme_length(text, i);
    return i;
}

std::string_view cluster_substr(std::string_view text, size_t from, size_t count) {
    // The offset stops at text.size(), so a start past the end gives an empty view and substr does
    // not throw.
    const std::string_view rest = text.substr(cluster_offset(text, from));
    return rest.substr(0, cluster_offset(rest, count));
}

size_t cluster_count(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += grapheme_length(text, i)) ++count;
    return count;
}

std::string to_nfc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Normalised run by valid run, so a stray byte between them stays where it was.
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end == start) return;
        const std::string_view run = text.substr(start, end - start);
        bool ascii = true;
        for (char c : run) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        utf8proc_uint8_t* composed = nullptr;
        // utf8proc_map fails on invalid UTF-8, hence the split into valid runs. ASCII is already
        // NFC and skips the call; a run that fails is copied unchanged.
        if (!ascii && utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(run.data()),
                                   static_cast<utf8proc_ssize_t>(run.size()), &composed,
                                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE)) >= 0) {
            out += reinterpret_cast<const char*>(composed);
        } else {
            out += run;
        }
        // utf8proc_map allocates the result and leaves it to the caller to free; for an ASCII run
        // the pointer is still null, which free accepts.
        std::free(composed);
    };
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(text, i, cp);
        if (len == 0) {
            flush(i);
            out += text[i];
            start = ++i;
        } else {
            i += len;
        }
    }
    flush(text.size());
    return out;
}

// Going byte by byte is enough, since no byte of a multi-byte sequence is below 0x80. A line feed
// becomes a glyph too, so line ends are added afterwards.
std::string with_control_glyphs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            append_utf8(out, cp437_to_unicode(b));
        else
            out += c;
    }
    return out;
}

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(text, i, cp);
        if (len == 0)
            out += REPLACEMENT;
        else if (cp < 0x20 || cp == 0x7F)
            append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(cp)));
        else if (is_control(cp))
            out += REPLACEMENT;
        else
            out += text.substr(i, len);
        // An invalid byte has length 0 but must still be stepped over.
        i += std::max<size_t>(len, 1);
    }
    return out;
}

bool plain_character(std::string_view cluster) {
    char32_t cp = 0;
    // The sequence must fill the whole cluster. An empty cluster passes that test with 0 == 0 and
    // is refused by the value, as is ASCII.
    if (utf8_sequence(cluster, 0, cp) != cluster.size() || cp < 0xA0) return false;
    const auto code = static_cast<utf8proc_int32_t>(cp);
    const auto category = utf8proc_category(code);
    return category != UTF8PROC_CATEGORY_CN && category != UTF8PROC_CATEGORY_CS && category != UTF8PROC_CATEGORY_MN &&
           category != UTF8PROC_CATEGORY_ME && category != UTF8PROC_CATEGORY_MC && utf8proc_charwidth(code) != 0;
}

std::string shown_cluster(std::string_view cluster) {
    char32_t cp = 0;
    const size_t len = utf8_sequence(cluster, 0, cp);
    if (len == 0) return std::string(REPLACEMENT);
    if (cp < 0x20 || cp == 0x7F) {
        std::string glyph;
        append_utf8(glyph, cp437_to_unicode(static_cast<uint8_t>(cp)));
        return glyph;
    }
    if (cp >= 0x80 && cp < 0xA0) return std::string(REPLACEMENT);
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    if (category == UTF8PROC_CATEGORY_CN || category == UTF8PROC_CATEGORY_CS) return std::string(REPLACEMENT);
    // A mark or a zero-width character with no base would join the cell before it on the
    // terminal, or take no cell at all.
    std::string out;
    // The no-break space gives the mark a base and a cell of its own.
    if (category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME || category == UTF8PROC_CATEGORY_MC ||
        utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0)
        out = "\xC2\xA0";
    // The first character is decoded again here, overwriting `cp`, so the category tests have to
    // come before. Control codes further on are dropped, and an invalid byte ends the copy.
    for (size_t i = 0; i < cluster.size();) {
        const size_t n = utf8_sequence(cluster, i, cp);
        if (n == 0) break;
        if (!is_control(cp)) out += cluster.substr(i, n);
        i += n;
    }
    return out;
}
