#pragma once
// Code page 437 is the program's own character set; the terminal and the files outside speak UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The Unicode code point shown for a code-page-437 byte, 0-31 and 127 as their glyphs.
char32_t cp437_to_unicode(uint8_t code);
// Each byte as the UTF-8 of its glyph.
std::string cp437_to_utf8(std::string_view text);
// UTF-8 text read from a file into code page 437: characters the code page lacks become "?".
// Bytes that are not valid UTF-8 are taken as code page 437 already.
std::string utf8_to_cp437(std::string_view text);
// The UTF-8 encoding of a code point in `out`; returns its length.
size_t utf8_encode(char32_t code_point, char out[4]);
// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);
// UTF-16 text that begins with its two-byte byte-order mark (which says nothing here: the
// caller read it) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);
// The whole text is valid UTF-8 (plain ASCII is).
bool is_valid_utf8(std::string_view text);

// The lines of a text file in code page 437: read as UTF-8 when the whole file is valid UTF-8
// (a byte-order mark before the first line dropped), else taken as code page 437 already, as
// files of the DOS days are. A file written by encode_text_lines reads back exactly.
std::vector<std::string> decode_text_lines(std::vector<std::string> lines);
// Code-page-437 lines as UTF-8, every code as its glyph: codes 10 and 13 become characters of
// their own, so no text can split a line.
std::vector<std::string> encode_text_lines(const std::vector<std::string>& lines);
