#pragma once
// Small Linux console fonts made by the tests: PSF1 and PSF2 bytes, with or without a Unicode
// table, and gzipped.
#include <cstdint>
#include <string>
#include <vector>

struct PsfFixture {
    int height = 8;
    int width = 8;
    std::vector<std::string> glyphs;                // each height * ((width + 7) / 8) bytes
    std::vector<std::vector<char32_t>> characters;  // per glyph; empty vector: no table at all
};

// A fixture of `count` glyphs `height` rows tall: glyph g has row r = the byte g ^ r, so every
// glyph and row differs; glyph g stands for Unicode character `first + g` when `first` is not 0.
PsfFixture numbered_fixture(int count, int height, char32_t first = 0);
// PSF1 has room for 256 or 512 glyphs; the fixture is padded with blank glyphs.
std::string psf1_bytes(const PsfFixture& font);
std::string psf2_bytes(const PsfFixture& font);
std::string gzipped(const std::string& bytes);
