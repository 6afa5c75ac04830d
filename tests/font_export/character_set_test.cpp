#include "font_export/character_set.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/system/cp437.hpp"
#include "support/drive_fixtures.hpp"
#include "support/psf_fixtures.hpp"

namespace fs = std::filesystem;

namespace {
PsfFont parsed(const std::string& bytes) {
    PsfFont font;
    std::string problem;
    EXPECT_TRUE(parse_psf(bytes, font, problem)) << problem;
    return font;
}

struct CharacterSetFile : ::testing::Test {
    DriveFixtureDir folder;  // a temporary folder
    fs::path dir = folder.path;
    std::string write(const std::string& name, const std::string& bytes) { return folder.write(name, bytes); }
};
}  // namespace

TEST(CharacterSet, TheUnicodeTablePutsEachGlyphAtItsCodePage437Code) {
    // Glyph 0 is the full block, glyph 1 "A", glyph 2 "é"; nothing else is mapped.
    PsfFixture fixture = numbered_fixture(3, 8);
    fixture.glyphs[0] = std::string(8, '\xFF');
    fixture.characters = {{U'\u2588'}, {U'A', U'\u0391'}, {U'\u00E9'}};
    const CharacterSet set = cp437_character_set(parsed(psf1_bytes(fixture)), 8);
    EXPECT_EQ(set.size, 8);
    EXPECT_EQ(set.rows[219][7], 0xFF);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(set.rows['A'][static_cast<size_t>(r)], 1 ^ r);
    EXPECT_EQ(set.rows[130][3], 2 ^ 3);
    // Codes without a glyph stay blank, code 0 too.
    for (int code : {0, int{'B'}, 220, 255})
        EXPECT_EQ(set.rows[static_cast<size_t>(code)], (std::array<uint8_t, 16>{})) << code;
}

TEST(CharacterSet, AFontWithoutATableIsTakenInItsOwnOrder) {
    const CharacterSet set = cp437_character_set(parsed(psf2_bytes(numbered_fixture(256, 16))), 16);
    EXPECT_EQ(set.rows[200][15], 200 ^ 15);
    EXPECT_EQ(set.rows[0][1], 1);
}

TEST_F(CharacterSetFile, LoadsAFileOfTheSizeAskedAndRefusesOthersWithTheirName) {
    const std::string eight = write("eight.psfu.gz", gzipped(psf2_bytes(numbered_fixture(256, 8, U'\u2500'))));
    CharacterSet set;
    std::string problem;
    ASSERT_TRUE(load_character_set(eight, 8, set, problem)) << problem;
    EXPECT_EQ(set.rows[196][2], (0 ^ 2));  // U+2500 is code 196

    EXPECT_FALSE(load_character_set(eight, 16, set, problem));
    EXPECT_EQ(problem, eight + ": has no glyphs 16 dots tall (its glyphs are 8)");
    EXPECT_FALSE(load_character_set((dir / "missing.psf").string(), 8, set, problem));
    EXPECT_NE(problem.find("missing.psf"), std::string::npos);
    EXPECT_FALSE(load_character_set(dir.string(), 8, set, problem));
    EXPECT_NE(problem.find(dir.string()), std::string::npos);
    // A named pipe nobody writes to is refused at once, not waited on.
    const std::string pipe = (dir / "pipe.psf").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(load_character_set(pipe, 8, set, problem));
    EXPECT_NE(problem.find(pipe), std::string::npos);
    const std::string bad = write("bad.psf", "\x36\x05 no font");
    EXPECT_FALSE(load_character_set(bad, 8, set, problem));
    EXPECT_EQ(problem, bad + ": is no PSF console font (bad magic number)");
    PsfFixture wide = numbered_fixture(4, 8);
    wide.width = 9;
    for (auto& glyph : wide.glyphs) glyph += glyph;
    EXPECT_FALSE(load_character_set(write("wide.psf", psf2_bytes(wide)), 8, set, problem));
    EXPECT_NE(problem.find("9 dots wide"), std::string::npos);
}

TEST(CharacterSet, TheDebianConsoleFontsServeEachSizeWithTheBlocksAndLetters) {
    for (int size : {8, 14, 16}) {
        const std::string path = default_font_file(size);
        if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed (console-setup-linux)";
        CharacterSet set;
        std::string problem;
        ASSERT_TRUE(load_character_set(path, size, set, problem)) << problem;
        for (int code : {65, 122, 130, 219, 220, 223, 196})
            EXPECT_NE(set.rows[static_cast<size_t>(code)], (std::array<uint8_t, 16>{})) << size << " code " << code;
        EXPECT_EQ(set.rows[219][static_cast<size_t>(size - 1)], 0xFF) << size;
    }
}
