/*
 * Feeds parse_psf with fonts built in memory, whole or damaged at chosen byte offsets, and checks
 * the parsed font or the text of the problem. Fonts that must be refused go through problem_of,
 * which itself expects the failure, and set32 overwrites header fields in place. The unpacking
 * limit is tested on gunzip directly, without a font around the data.
 */
#include "font_export/psf_font.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/psf_fixtures.hpp"

namespace {
std::string problem_of(const std::string& bytes) {
    PsfFont font;
    std::string problem;
    EXPECT_FALSE(parse_psf(bytes, font, problem));
    return problem;
}

// Writes the lowest byte first, as PSF2 headers store their numbers: 65536 becomes 00 00 01 00.
// The four bytes must already exist, since nothing is appended.
void set32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}
}  // namespace

TEST(PsfFont, ReadsPsf1AndPsf2GzippedOrNotWithTheirUnicodeTables) {
    const PsfFixture fixture = numbered_fixture(256, 14, U'\u2500');
    const std::string forms[] = {psf1_bytes(fixture), psf2_bytes(fixture), gzipped(psf1_bytes(fixture)),
                                 gzipped(psf2_bytes(fixture))};
    for (const auto& bytes : forms) {
        PsfFont font;
        std::string problem;
        ASSERT_TRUE(parse_psf(bytes, font, problem)) << problem;
        EXPECT_EQ(font.height, 14);
        EXPECT_EQ(font.width, 8);
        ASSERT_EQ(font.glyphs.size(), 256u);
        EXPECT_EQ(font.glyphs[5], fixture.glyphs[5]);
        EXPECT_TRUE(font.has_unicode_table);
        // Glyph n stands for U+2500 + n, so glyph 200 must come back as U+25C8 alone.
        EXPECT_EQ(font.unicode[200], std::vector<char32_t>{U'\u2500' + 200});
    }
}

TEST(PsfFont, SequencesInTheTableNameNoSingleCharacter) {
    PsfFixture fixture = numbered_fixture(256, 8);
    // With no characters, the table entry of glyph 0 is just its end mark, so text inserted at the
    // start of the table becomes the entry of glyph 0.
    fixture.characters.assign(256, {});
    fixture.characters[1] = {U'A', U'\u0391'};
    std::string bytes = psf2_bytes(fixture);
    // Glyph 0: "e" and then the sequence e + combining acute, which must not count as a character.
    const size_t table = 32 + 256 * 8;
    // In a PSF2 table 0xFE starts a sequence. The literal is in two parts because "e" is a
    // hexadecimal digit and would otherwise be read as part of the \xFE escape.
    bytes.insert(table, std::string("e\xFE"
                                    "e\xCC\x81"));
    PsfFont font;
    std::string problem;
    ASSERT_TRUE(parse_psf(bytes, font, problem)) << problem;
    EXPECT_EQ(font.unicode[0], std::vector<char32_t>{U'e'});
    EXPECT_EQ(font.unicode[1], (std::vector<char32_t>{U'A', U'\u0391'}));
}

TEST(PsfFont, APsf2FontNarrowerOrWiderThanEightDotsKeepsItsRows) {
    PsfFixture fixture = numbered_fixture(4, 6);
    fixture.width = 12;
    // Twelve dots need two bytes a row, so doubling the six bytes gives the 12 that six rows take.
    for (auto& glyph : fixture.glyphs) glyph += glyph;  // two bytes a row
    PsfFont font;
    std::string problem;
    ASSERT_TRUE(parse_psf(psf2_bytes(fixture), font, problem)) << problem;
    EXPECT_EQ(font.width, 12);
    EXPECT_EQ(font.bytes_per_row, 2);
    EXPECT_EQ(font.glyphs[3].size(), 12u);
}

TEST(PsfFont, DamagedFontsAreRefusedWithAClearProblem) {
    const PsfFixture fixture = numbered_fixture(256, 16, U'a');
    const std::string psf1 = psf1_bytes(fixture), psf2 = psf2_bytes(fixture);
    // In the PSF2 header the header size is at byte 8, the number of glyphs at 16 and the bytes a
    // glyph at 20; byte 3 of PSF1 is the number of rows. A glyph size of 17 contradicts 16 rows of
    // one byte, and a header size of 0xFFFFFFF0 would wrap around if the glyph bytes were added in
    // 32 bits.
    std::string no_glyphs = psf2, too_many = psf2, odd_size = psf2, big_header = psf2, no_rows = psf1;
    set32(no_glyphs, 16, 0);
    set32(too_many, 16, 65536);
    set32(odd_size, 20, 17);
    set32(big_header, 8, 0xFFFFFFF0u);
    no_rows[3] = 0;
    const std::pair<std::string, std::string> cases[] = {
        {"", "bad magic number"},
        {"PK\x03\x04 not a font", "bad magic number"},
        {std::string("\x36\x04", 2), "too short for a PSF1 header"},
        {psf2.substr(0, 20), "too short for a PSF2 header"},
        {psf1.substr(0, 4 + 100 * 16), "ends before its last glyph"},
        {psf2.substr(0, 32 + 255 * 16), "ends before its last glyph"},
        {no_glyphs, "holds 0 glyphs"},
        {too_many, "holds 65536 glyphs"},
        {odd_size, "glyph size"},
        {big_header, "header size"},
        {no_rows, "no rows"},
        // The table of the last glyphs is cut off: it runs past the end.
        {psf1.substr(0, psf1.size() - 3), "Unicode table runs past the end"},
        {psf2.substr(0, psf2.size() - 1), "Unicode table runs past the end"},
        {gzipped(psf2).substr(0, 40), "damaged gzip data"},
        {gzipped(gzipped(psf2)), "bad magic number"},
    };
    // Only a part of the message is compared. The font packed twice has a bad magic number because
    // one layer is unpacked and the inner gzip header is then taken for a font.
    for (const auto& [bytes, want] : cases) EXPECT_NE(problem_of(bytes).find(want), std::string::npos) << want;
}

TEST(PsfFont, APackedFontThatUnpacksPastTheLimitIsRefused) {
    std::string unpacked, problem;
    // One byte over the limit is enough to be refused, although the repeated letter packs into a
    // small input.
    EXPECT_FALSE(gunzip(gzipped(std::string(PSF_UNPACKED_LIMIT + 1, 'x')), PSF_UNPACKED_LIMIT, unpacked, problem));
    EXPECT_NE(problem.find("unpacks to more than"), std::string::npos);
}
