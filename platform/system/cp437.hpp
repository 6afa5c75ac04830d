#pragma once
// Code page 437: the glyphs the screens draw by code, the big font's code order, and the files
// of the DOS days. Text inside the program is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The Unicode code point shown for a code-page-437 byte, 0-31 and 127 as their glyphs.
char32_t cp437_to_unicode(uint8_t code);
// The UTF-8 of a code's glyph, `count` times: the boxes, blocks and arrows screens draw by code.
std::string cp437_glyph(uint8_t code, size_t count = 1);
// Each byte as the UTF-8 of its glyph.
std::string cp437_to_utf8(std::string_view text);
// UTF-8 text in code page 437, for the big font's code order: characters the code page lacks
// become "?". Bytes that are not valid UTF-8 are taken as code page 437 already.
std::string utf8_to_cp437(std::string_view text);
// The UTF-8 encoding of a code point in `out`; returns its length.
size_t utf8_encode(char32_t code_point, char out[4]);
// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);
// UTF-16 text that begins with its two-byte byte-order mark (which says nothing here: the
// caller read it) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);
// The whole text is valid UTF-8 (plain ASCII is): no surrogate, overlong form or value past
// U+10FFFF.
bool is_valid_utf8(std::string_view text);

// A text of mixed encodings as UTF-8: each valid UTF-8 sequence kept, each other byte read as
// code page 437.
std::string decode_mixed_text(std::string_view text);
// One line of a file as UTF-8: kept when valid UTF-8, else read as code page 437.
std::string decode_text_line(std::string_view line);
// The lines of a text file as UTF-8: kept as they are when the whole file is valid UTF-8 (a
// byte-order mark before the first line dropped), else read as code page 437, as files of the
// DOS days are. A file written by encode_text_lines reads back exactly.
std::vector<std::string> decode_text_lines(std::vector<std::string> lines);
// Lines to write: the text as it is, a line feed or carriage return inside one as its glyph, so
// no text can split a line.
std::vector<std::string> encode_text_lines(const std::vector<std::string>& lines);
