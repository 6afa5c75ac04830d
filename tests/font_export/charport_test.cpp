/*
 * Drives the charport dialogue from start to end with scripted answers. A lettered fixture font
 * goes to a temporary folder as a PSF file, run() feeds the answers and keeps the exit status, the
 * screen text and the error text, and the tests compare these or the exported font file. output
 * and errors are replaced by each run, so a check must come before the next run. Some tests also
 * load the export with load_big_font, which ties the writer to the reader that the player uses.
 */
#include "font_export/charport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/big_font.hpp"
#include "platform/system/cp437.hpp"
#include "support/drive_fixtures.hpp"
#include "support/psf_fixtures.hpp"

namespace fs = std::filesystem;

namespace {
// A console font of the size asked whose "A" (code 65) is solid and whose "B" has only its top
// row set; codes 32..126 are mapped, the rest of the glyphs are not.
PsfFixture lettered_fixture(int height) {
    PsfFixture font = numbered_fixture(128, height);
    // Drops the mapping made by numbered_fixture, so codes 0 to 31 and 127 stay without a
    // character.
    font.characters.assign(128, {});
    for (int code = 32; code <= 126; ++code) font.characters[static_cast<size_t>(code)] = {static_cast<char32_t>(code)};
    // A glyph here has one byte a row, top row first, so a string of `height` bytes 0xFF sets
    // every dot and byte 0 alone is the top row.
    font.glyphs['A'] = std::string(static_cast<size_t>(height), '\xFF');
    font.glyphs['B'] = std::string(static_cast<size_t>(height), '\0');
    font.glyphs['B'][0] = '\xFF';
    return font;
}

struct Charport : ::testing::Test {
    DriveFixtureDir folder;  // a temporary folder
    // Initialised from folder.path, so it must stay declared after folder: members are built in
    // the order of their declaration.
    fs::path dir = folder.path;
    std::string output, errors;
    std::string write(const std::string& name, const std::string& bytes) { return folder.write(name, bytes); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Returns the raw bytes, line ends included. A file that cannot be opened gives an empty
    // string, so a missing export shows up as a failed comparison.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The answers, one a line, as a pipe would give them.
    int run(const std::string& font_file, const std::vector<std::string>& answers) {
        std::string text;
        for (const auto& a : answers) text += a + "\n";
        std::istringstream in(text);
        std::ostringstream out, err;
        const int status = charport(in, out, err, CharportSetup{font_file, true});
        output = out.str();
        errors = err.str();
        return status;
    }
    // Splits the file at line feeds and drops one carriage return from each line. A line end at
    // the very end of the file adds no empty line, so the size of the result is the exact number
    // of lines.
    std::vector<std::string> lines(const std::string& name) const {
        std::vector<std::string> out;
        std::istringstream in(read(name));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
};
}  // namespace

TEST_F(Charport, AsksItsQuestionsInOrderAndWritesTheFile) {
    const std::string font = write("f16.psf", psf1_bytes(lettered_fixture(16)));
    // Codes 32 to 126 are 126 - 32 + 1 = 95 glyphs, all of them mapped in the fixture. The letters
    // are typed small here and as capitals in the next test, so both must be taken.
    ASSERT_EQ(run(font, {"16", "n", "n", "32", "126", "e", path("out.fnt"), "1", "16"}), 0) << errors;
    // The whole transcript is compared, not parts of it, so a changed prompt, blank or line feed
    // fails here. Each answer stands after its prompt because the dialogue echoes it.
    const std::string want =
        "Text-mode Font Exporter V1.1  (c) the Tunedek developers\n(For Tunedek 1.29 or higher)\n" +
        cp437_to_utf8(std::string(80, '\xCD')) +
        "\n\nSelect a font; VGA (8 or 16) or EGA (14) pixels tall\nWhich font (8/14/16)? 16\n\n"
        "Export (N)ormal, (H)alf-block, or (T)unedek character set?\nWhich set (N/H/T)? n\n\n"
        "Do you want to add a comment for each character (Y/N)? n\n\n"
        "** Values in brackets () are recommended values! **\n\nEnter character range to export (0 to 255):\n"
        "From (32):? 32\nTo  (126):? 126\n\nDo you want to (D)isplay or (E)xport (D/E)? e\n"
        "Enter Font name   : " +
        path("out.fnt") + "\nFirst scanline (1)? 1\nFont Height    (5)? 16\n" + path("out.fnt") +
        " has been created!\n";
    EXPECT_EQ(output, want);
    // 95 glyphs that the player takes as codes 32 to 126.
    BigFont loaded;
    load_big_font(loaded, path("out.fnt"));
    EXPECT_EQ(loaded.height, 16);
    EXPECT_EQ(loaded.count, 95);
    EXPECT_EQ(loaded.normal_command, "");
    // Glyph 1 is code 32, so a code's glyph number is the code minus 31, and 'A' is glyph 34.
    // start counts columns from 1 while substr counts from 0, hence the second subtraction.
    const size_t a = static_cast<size_t>(loaded.start['A' - 31] - 1);
    for (int r = 1; r <= 16; ++r) EXPECT_EQ(loaded.rows[static_cast<size_t>(r)].substr(a, 8), std::string(8, '\xDB'));
}

TEST_F(Charport, HalfBlocksOfSixteenRowsInEightRowsWithComments) {
    // The same dots as a plain PSF1 file and as a gzipped PSF2 file must give the same export.
    for (const auto& bytes : {psf1_bytes(lettered_fixture(16)), gzipped(psf2_bytes(lettered_fixture(16)))}) {
        const std::string font = write("f.psf", bytes);
        ASSERT_EQ(run(font, {"16", "H", "Y", "33", "66", "E", path("half.fnt"), "1", "8"}), 0) << errors;
        const std::vector<std::string> got = lines("half.fnt");
        // Two lines come before the glyphs, the header and a comment. Each of the 34 glyphs from
        // 33 to 66 then takes nine lines, one comment and eight rows, so glyph n counted from 0
        // has its comment at index 2 + 9n. Code 65 is n = 32.
        ASSERT_EQ(got.size(), 2 + 34 * 9u);
        EXPECT_EQ(got[0], " 8 , 34 ,,");
        // The comment under the header may hold neither a comma nor a double quote, the two
        // characters that have a meaning in the fields of a font file.
        EXPECT_EQ(got[1].substr(0, 1), ";");
        EXPECT_EQ(got[1].find_first_of(",\""), std::string::npos);
        // The comments for the double quote and the comma carry only the number.
        EXPECT_EQ(got[2], "; ASCII 33 - !");
        EXPECT_EQ(got[2 + 9], "; ASCII 34");
        EXPECT_EQ(got[2 + 11 * 9], "; ASCII 44");
        EXPECT_EQ(got[2 + 32 * 9], "; ASCII 65 - A");
        for (int r = 1; r <= 8; ++r) EXPECT_EQ(got[static_cast<size_t>(2 + 32 * 9 + r)], "\"████████\"") << r;
        EXPECT_EQ(got[2 + 33 * 9 + 1], "\"▀▀▀▀▀▀▀▀\"");  // B: only its top dot row
        EXPECT_EQ(got[2 + 33 * 9 + 2], "\"        \"");
    }
}

TEST_F(Charport, TheTunedekSetNamesBothLoadersAndGivesFourByFour) {
    const std::string font = write("f8.psf", psf2_bytes(lettered_fixture(8)));
    ASSERT_EQ(run(font, {"8", "t", "N", "65", "66", "E", path("quarter.fnt"), "1", "4"}), 0) << errors;
    const std::vector<std::string> got = lines("quarter.fnt");
    // Without glyph comments each glyph is just its four rows: A is at index 2 to 5 and B at 6 to
    // 9.
    ASSERT_EQ(got.size(), 2 + 2 * 4u);
    EXPECT_EQ(got[0], " 4 , 2 ,xkwfnt16.com,xkwfnt8.com");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(got[static_cast<size_t>(2 + r)], "\"████\"") << r;
    // One character covers two by two dots, so eight dots become four characters. The top dot row
    // of B fills only the upper half of its first row.
    EXPECT_EQ(got[6], "\"▀▀▀▀\"");
    BigFont loaded;
    load_big_font(loaded, path("quarter.fnt"));
    EXPECT_EQ(loaded.normal_command, "xkwfnt16.com");
    EXPECT_EQ(loaded.alt_command, "xkwfnt8.com");
    EXPECT_EQ(loaded.width[1], 4);
}

TEST_F(Charport, DisplayPrintsTheRowsWithTheCommentStartingTheFirst) {
    const std::string font = write("f8.psf", psf1_bytes(lettered_fixture(8)));
    ASSERT_EQ(run(font, {"8", "N", "Y", "66", "66", "D", "2", "3"}), 0) << errors;
    // 22 is the length of the text searched for, line feed included, so tail is what was printed
    // after the last answer. Changing that prompt means changing the number too.
    const std::string tail = output.substr(output.find("Font Height    (5)? 3\n") + 22);
    // Three rows from scanline 2 on leave out the only set row of B, so nothing but blanks may
    // follow the comment. A set block here would mean that the first scanline was ignored.
    EXPECT_EQ(tail, "; ASCII 66 - B        \n        \n        \n");
}

TEST_F(Charport, WrongAnswersEndTheDialogue) {
    const std::string font = write("f8.psf", psf1_bytes(lettered_fixture(8)));
    struct Case {
        std::vector<std::string> answers;
        std::string last_line;
    };
    // Each list stops at the answer that ends the dialogue, and last_line is what must stand last
    // on the screen. That is a message for some answers and only the echoed prompt for others,
    // such as a wrong set letter or an empty font name. The range 0 to 255 is refused by size: 256
    // glyphs are more than 224.
    const Case cases[] = {
        {{"12"}, "invalid entry."},
        {{""}, "invalid entry."},
        {{"8", "X"}, "Which set (N/H/T)? X"},
        {{"8", "N", "N", "-1", "20"}, "invalid entry."},
        {{"8", "N", "N", "40", "300"}, "invalid entry."},
        {{"8", "N", "N", "50", "40"}, "invalid entry."},
        {{"8", "N", "N", "32", "126", "P"}, "invalid entry."},
        {{"8", "N", "N", "0", "255", "E"}, "At most 224 characters fit in a big font!"},
        {{"8", "N", "N", "32", "126", "E", ""}, "Enter Font name   : "},
        {{"8", "N", "N", "32", "126", "D", "1", "0"}, "Must be 1 to 16!"},
        {{"8", "N", "N", "32", "126", "D", "1", "17"}, "Must be 1 to 16!"},
        // Answers that stop early are empty answers: the dialogue ends, it does not wait.
        {{"8", "N", "N", "32", "126", "E", path("x.fnt"), "1"}, "Must be 1 to 16!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(font, c.answers), 1) << c.last_line;
        // Cuts the final line feed first, since otherwise the text after the last line feed would
        // be empty.
        std::string last = output.substr(0, output.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last, c.last_line);
    }
    // The last case had already given this name, so the file may not be created before all the
    // answers are accepted.
    EXPECT_FALSE(fs::exists(dir / "x.fnt"));
}

TEST_F(Charport, AConsoleFontThatCannotServeEndsWithItsProblem) {
    const std::string fourteen = write("f14.psf", psf1_bytes(lettered_fixture(14)));
    // The four problems are a font of 14 rows where 16 are asked for, bytes that are no font, a
    // file that does not exist, and a PSF2 font cut after 100 bytes, in the middle of its fifth
    // glyph.
    const std::string cases[] = {fourteen, write("bad.psf", "not a font"), path("missing.psf"),
                                 write("cut.psf", psf2_bytes(lettered_fixture(16)).substr(0, 100))};
    for (const auto& font : cases) {
        EXPECT_EQ(run(font, {"16", "N", "N", "32", "126", "E", path("never.fnt"), "1", "16"}), 1) << font;
        // rfind with position 0 matches only at the start, so the message must begin with the
        // program name and the font file.
        EXPECT_EQ(errors.rfind("charport: " + font, 0), 0u) << errors;
        // The font is read right after the height is answered, so the second question must not
        // appear.
        EXPECT_EQ(output.find("Which set"), std::string::npos) << font;
    }
    EXPECT_FALSE(fs::exists(dir / "never.fnt"));
}

TEST_F(Charport, AFileThatCannotBeWrittenIsReportedAndNothingIsClaimed) {
    const std::string font = write("f8.psf", psf1_bytes(lettered_fixture(8)));
    // The parent folders do not exist and are not created, so the failure comes only after every
    // question has been answered.
    EXPECT_EQ(run(font, {"8", "N", "N", "65", "65", "E", path("no/such/folder.fnt"), "1", "8"}), 1);
    EXPECT_NE(errors.find("cannot write " + path("no/such/folder.fnt")), std::string::npos) << errors;
    EXPECT_EQ(output.find("has been created"), std::string::npos);
}
