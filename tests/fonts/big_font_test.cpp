/*
 * Writes small font files into a temporary directory, loads them with load_big_font and compares
 * the resulting BigFont with the expected one, or saves a font and reads it back. A file holds a
 * header line, then the rows of glyph 1, the rows of glyph 2 and so on. In memory the glyphs stand
 * side by side: rows[r] is one string across all of them, and start[k] and width[k] cut glyph k
 * out of it, with rows, glyphs and columns all counted from 1. The failure tests load into a font
 * that is already filled, since a refused load must leave it as it was.
 */
#include "fonts/big_font.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tui/error_trap.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, so fixed file names cannot meet those of another test or
// run.
class BigFontFile : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "big_font_test.XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and dir
        // can be set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes the lines ending in CR LF, as the font files of the system are.
    std::string write(const std::string& name, const std::vector<std::string>& lines) const {
        // Binary mode keeps the CR LF as written. The stream closes on return, so the file is
        // complete before the caller loads it; an empty list of lines gives a file of zero bytes.
        std::ofstream out(path(name), std::ios::binary);
        for (const auto& line : lines) out << line << "\r\n";
        return path(name);
    }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

BigFont built_in() {
    BigFont font;
    load_big_font(font, "");
    return font;
}

// Compares every row up to MAX_FONT_HEIGHT, so text left over below the font's height also counts
// as a difference. from_file is not compared, which lets a font from disk match the built-in one.
void expect_same_font(const BigFont& got, const BigFont& want) {
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.normal_command, want.normal_command);
    EXPECT_EQ(got.alt_command, want.alt_command);
    for (int r = 1; r <= MAX_FONT_HEIGHT; ++r) EXPECT_EQ(got.rows[r], want.rows[r]) << "row " << r;
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.width, want.width);
}

// start counts from 1 and substr from 0, hence the minus one: in "abcLM", start 4 and width 2 give
// "LM".
std::string glyph(const BigFont& font, int k, int r) { return font.rows[r].substr(font.start[k] - 1, font.width[k]); }

// Returns 0 when the load succeeds. An exception other than TrapError passes through and fails the
// test.
int16_t trap_number(BigFont& font, const std::string& name) {
    try {
        load_big_font(font, name);
    } catch (const TrapError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace

TEST_F(BigFontFile, HeaderWithBlanksAndTwoEmptyCommandsGivesFiveBy95) {
    std::vector<std::string> lines = {"  5  ,  95  ,,"};
    for (int i = 0; i < 95 * 5; ++i) lines.push_back("\"ab\"");
    BigFont font;
    // A command left from an earlier font must be cleared by the empty header field, not kept.
    font.normal_command = "old";
    load_big_font(font, write("plain.fnt", lines));
    EXPECT_EQ(font.height, 5);
    EXPECT_EQ(font.count, 95);
    EXPECT_EQ(font.normal_command, "");
    EXPECT_EQ(font.alt_command, "");
    // The 94 glyphs before it are two columns wide each: 1 + 94 * 2 = 189.
    EXPECT_EQ(font.start[95], 189);
    EXPECT_EQ(font.width[95], 2);
}

TEST_F(BigFontFile, HeaderNamesTheTwoScreenHeightCommands) {
    BigFont font;
    load_big_font(font, write("quarter.fnt", {" 1 , 1 ,xkwfnt16.com,xkwfnt8.com", "\"x\""}));
    EXPECT_EQ(font.normal_command, "xkwfnt16.com");
    EXPECT_EQ(font.alt_command, "xkwfnt8.com");
}

TEST_F(BigFontFile, RowFieldsFollowTheFieldRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"   ab c  ,de", "ab c"},           // leading blanks skipped, cut at the comma, trailing blanks dropped
        {"  \" a, b \" junk,x", " a, b "},  // a quoted field keeps blanks and commas; the rest is dropped
        {"\"open", "open"},                 // an unclosed quote runs to the end of the line
        {"", ""},                           // an empty row: a glyph of width 0
        {"\"\"", ""},
        {"\"; not a comment\"", "; not a comment"},
    };
    // With a height of 1 each line is a whole glyph, so every case gets its own start and width.
    std::vector<std::string> lines = {" 1 , " + std::to_string(std::size(cases)) + " ,,"};
    for (const auto& [line, field] : cases) lines.push_back(line);
    BigFont font;
    load_big_font(font, write("fields.fnt", lines));
    int16_t start = 1;
    for (int k = 1; k <= static_cast<int>(std::size(cases)); ++k) {
        const std::string& want = cases[k - 1].second;
        EXPECT_EQ(font.start[k], start) << cases[k - 1].first;
        EXPECT_EQ(font.width[k], static_cast<int16_t>(want.size())) << cases[k - 1].first;
        EXPECT_EQ(glyph(font, k, 1), want) << cases[k - 1].first;
        // The starts run 1, 5, 11, 15, 15, 15: a glyph of width 0 does not move the next one.
        start = static_cast<int16_t>(start + want.size());
    }
}

TEST_F(BigFontFile, LaterRowsAreCutOrPaddedToTheFirstRowsWidth) {
    BigFont font;
    // Three lines per glyph: "abc" sets width 3 for the first and "LM" width 2 for the second. So
    // "defghij" is cut to "def", "k" gets two blanks, the empty line becomes two blanks and "NOPQ"
    // is cut to "NO".
    load_big_font(font, write("widths.fnt", {" 3 , 2 ,,", "\"abc\"", "\"defghij\"", "\"k\"", "\"LM\"", "", "NOPQ"}));
    EXPECT_EQ(font.rows[1], "abcLM");
    EXPECT_EQ(font.rows[2], "def  ");
    EXPECT_EQ(font.rows[3], "k  NO");
    EXPECT_EQ(font.start[2], 4);
    EXPECT_EQ(font.width[2], 2);
}

TEST_F(BigFontFile, CommentLinesAnywhereAmongTheRowsAreSkipped) {
    BigFont font;
    load_big_font(font, write("comments.fnt", {" 2 , 2 ,,", "; exported by a tool", ";ASCII 1 ", "\"ab\"",
                                               "   ; between the rows of one glyph", "\"cd\"", ";ASCII 2 ",
                                               "; a comment, with a comma", "\"ef\"", "\"gh\""}));
    EXPECT_EQ(font.rows[1], "abef");
    EXPECT_EQ(font.rows[2], "cdgh");
}

TEST_F(BigFontFile, LinesMayEndInLineFeedAlone) {
    {
        std::ofstream out(path("unix.fnt"), std::ios::binary);
        // The unquoted "c d" keeps its inner blank and is then cut to the two columns of "ab".
        out << " 2 , 1 ,,\n\"ab\"\nc d\n";
    }
    BigFont font;
    load_big_font(font, path("unix.fnt"));
    EXPECT_EQ(font.rows[1], "ab");
    EXPECT_EQ(font.rows[2], "c ");
}

TEST_F(BigFontFile, AFontTypedInUtf8IsReadAsCodePage437) {
    BigFont font;
    // The first row's text is ten bytes in UTF-8 but four columns, so the width has to be taken
    // after the conversion.
    load_big_font(font, write("utf8.fnt", {" 2 , 1 ,,", "\"▄▀█ \"", "\"é   \""}));
    EXPECT_EQ(font.rows[1], "\xDC\xDF\xDB ");
    EXPECT_EQ(font.rows[2], "\x82   ");
}

TEST_F(BigFontFile, AByteOrderMarkBeforeTheHeaderIsDropped) {
    // Saved by an editor that marks UTF-8, and by one that marks it on a code page 437 file.
    const std::pair<std::string, std::string> cases[] = {{"\"▄▀█ \"", "\xDC\xDF\xDB "}, {"\"\xDC\xDF\xDB \"", "\xDC\xDF\xDB "}};
    for (const auto& [row, want] : cases) {
        BigFont font;
        // The mark does not settle the encoding: the second case has it too, yet its row bytes
        // must come through unconverted.
        load_big_font(font, write("marked.fnt", {"\xEF\xBB\xBF 1 , 1 ,setfont a.psf,", row}));
        EXPECT_EQ(font.height, 1) << row;
        EXPECT_EQ(font.normal_command, "setfont a.psf") << row;
        EXPECT_EQ(font.rows[1], want) << row;
    }
}

TEST_F(BigFontFile, CodePage437BytesAreTakenAsTheyAre) {
    BigFont font;
    // These bytes do not form valid UTF-8, which is what tells such a row from a typed UTF-8 one.
    load_big_font(font, write("cp437.fnt", {" 2 , 1 ,,", "\"\xDC\xDF\xDB \"", "\"\x82\xA9  \""}));
    EXPECT_EQ(font.rows[1], "\xDC\xDF\xDB ");
    EXPECT_EQ(font.rows[2], "\x82\xA9  ");
}

TEST_F(BigFontFile, SavedLayoutHasTheHeaderAGlyphCommentAndQuotedRows) {
    BigFont font;
    load_big_font(font, write("two.fnt", {" 2 , 2 ,a.com,b.com", "\"ab\"", "\"c\"", "\"\xDB\"", "\" \""}));
    save_big_font(font, path("out.fnt"));
    // The padding of "c" to the glyph's width is saved with it, and the byte DB goes out as the
    // UTF-8 block.
    EXPECT_EQ(read("out.fnt"),
              " 2 , 2 ,a.com,b.com\r\n;ASCII 1 \r\n\"ab\"\r\n\"c \"\r\n;ASCII 2 \r\n\"█\"\r\n\" \"\r\n");
}

TEST_F(BigFontFile, SavingTheBuiltInFontAndLoadingItBackGivesTheSameFont) {
    const BigFont original = built_in();
    save_big_font(original, path("builtin.fnt"));
    const std::string bytes = read("builtin.fnt");
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), " 5 , 95 ,,");
    BigFont loaded;
    load_big_font(loaded, path("builtin.fnt"));
    expect_same_font(loaded, original);
}

TEST_F(BigFontFile, EveryCodeAGlyphCanHoldSurvivesTheRoundTrip) {
    // Control codes and the upper half are written as their UTF-8 glyphs, so none splits a line
    // or changes on the way back. (A double quote would end the quoted row.)
    std::string all;
    for (int code = 1; code <= 255; ++code)
        if (code != '"') all += static_cast<char>(code);
    BigFont font;
    font.height = 1;
    font.count = 2;
    // The first glyph holds 254 codes, 1 to 255 without the quote, among them CR and LF. The
    // second glyph starts at column 255 and would shift if any code were lost or doubled.
    font.rows[1] = all + "\xDB";
    font.start[1] = 1;
    font.width[1] = static_cast<int16_t>(all.size());
    font.start[2] = static_cast<int16_t>(all.size() + 1);
    font.width[2] = 1;
    save_big_font(font, path("every.fnt"));
    BigFont loaded;
    load_big_font(loaded, path("every.fnt"));
    EXPECT_EQ(loaded.rows[1], font.rows[1]);
    EXPECT_EQ(loaded.width[1], font.width[1]);
    EXPECT_TRUE(loaded.from_file);
}

TEST_F(BigFontFile, EmptyNameSavesTunedekFntAndNamesMatchWhateverTheirCase) {
    const fs::path previous = fs::current_path();
    // The save uses no directory, so it lands in the current one. That setting belongs to the
    // whole process and is put back before the checks and before TearDown removes the directory.
    fs::current_path(dir);
    BigFont font = built_in();
    font.alt_command = "fonts50.com";
    save_big_font(font, "");
    BigFont loaded;
    load_big_font(loaded, "tunedek.fnt");
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(dir / "TUNEDEK.FNT"));
    expect_same_font(loaded, font);
}

TEST_F(BigFontFile, SavingReplacesTheFileOfTheSameNameInAnotherCase) {
    write("mine.fnt", {" 1 , 1 ,,", "\"old\""});
    save_big_font(built_in(), path("MINE.FNT"));
    // The save must go into the existing mine.fnt; a second file differing only in case would make
    // later lookups ambiguous.
    EXPECT_FALSE(fs::exists(dir / "MINE.FNT"));
    BigFont loaded;
    load_big_font(loaded, path("mine.fnt"));
    EXPECT_EQ(loaded.count, 95);
}

TEST_F(BigFontFile, AFileThatEndsEarlyIsAnErrorAndKeepsTheOldFont) {
    const BigFont original = built_in();
    BigFont font = original;
    // The header promises 3 glyphs of 2 rows, six lines, but only three follow. The commands x and
    // y must not reach the old font either.
    EXPECT_EQ(trap_number(font, write("short.fnt", {" 2 , 3 ,x,y", "\"ab\"", "\"cd\"", "\"ef\""})), ERR_INPUT_PAST_END);
    expect_same_font(font, original);
    EXPECT_EQ(trap_number(font, write("empty.fnt", {})), ERR_INPUT_PAST_END);
    expect_same_font(font, original);
}

TEST_F(BigFontFile, HeadersBeyondTheLimitsAreRefusedAndKeepTheOldFont) {
    // Height may be 1 to 16 and count 1 to 224; these go one past each end, or have a negative,
    // non-numeric or missing number.
    const std::string headers[] = {" 17 , 1 ,,", " 1 , 225 ,,", " 0 , 1 ,,", " 1 , 0 ,,", "-1,1,,", "x,y,,", " 5 "};
    const BigFont original = built_in();
    for (const auto& header : headers) {
        std::vector<std::string> lines = {header};
        // 34 rows are enough for the header of height 17, so its refusal is due to the limit. They
        // are too few for 225 glyphs, so the header must be checked before the rows run out.
        for (int i = 0; i < 17 * 2; ++i) lines.push_back("\"ab\"");
        BigFont font = original;
        EXPECT_EQ(trap_number(font, write("limits.fnt", lines)), ERR_ILLEGAL_CALL) << header;
        expect_same_font(font, original);
    }
}

TEST_F(BigFontFile, TheLargestFontIsAccepted) {
    std::vector<std::string> lines = {" 16 , 224 ,,"};
    for (int i = 0; i < 16 * 224; ++i) lines.push_back("\"ab\"");
    BigFont font;
    load_big_font(font, write("large.fnt", lines));
    EXPECT_EQ(font.height, 16);
    EXPECT_EQ(font.count, 224);
    // 224 glyphs of two columns each make 448.
    EXPECT_EQ(font.rows[16].size(), 448u);
}

TEST_F(BigFontFile, RowsTooWideForTheColumnNumbersAreRefused) {
    // Each glyph fits alone, but two make a row of 40000 columns, beyond the 32767 a signed 16-bit
    // number can hold.
    const std::string wide(20000, '\xDB');
    BigFont font = built_in();
    EXPECT_EQ(trap_number(font, write("wide.fnt", {" 1 , 2 ,,", "\"" + wide + "\"", "\"" + wide + "\""})),
              ERR_ILLEGAL_CALL);
    EXPECT_EQ(font.count, 95);
}

TEST_F(BigFontFile, AMissingFileIsFileNotFoundAndKeepsTheOldFont) {
    BigFont font = built_in();
    EXPECT_EQ(trap_number(font, path("nothing.fnt")), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(font.count, 95);
}
