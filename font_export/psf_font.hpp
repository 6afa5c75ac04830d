#pragma once
// A Linux console font: PSF1 or PSF2, as setfont reads them, gzipped or not. Our stand-in for the
// display adapter's character generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PsfFont {
    int height = 0;         // dot rows per glyph
    int width = 0;          // dots per row
    int bytes_per_row = 0;  // the leftmost dot is the top bit of a row's first byte
    std::vector<std::string> glyphs;
    // Per glyph, the Unicode characters it stands for; all empty when the font has no table.
    std::vector<std::vector<char32_t>> unicode;
    bool has_unicode_table = false;
};

// At most this many glyphs: what the Linux console takes.
constexpr size_t PSF_MAX_GLYPHS = 512;
// A gzipped font may unpack to at most this much.
constexpr size_t PSF_UNPACKED_LIMIT = size_t{4} << 20;

// The font in `bytes`, unpacked first when they are gzip data. False with `problem` saying
// what is wrong: a bad magic number, a header out of range, glyphs or a Unicode table that run
// past the end.
bool parse_psf(const std::string& bytes, PsfFont& font, std::string& problem);
// gzip data unpacked, at most `limit` bytes; false with `problem` when it is damaged or larger.
bool gunzip(const std::string& packed, size_t limit, std::string& unpacked, std::string& problem);
