#include "tui/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fonts/big_font.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/unifont.hpp"

namespace {
// A font whose glyphs are given row by row; a glyph is as wide as its rows. Codes 32 up to
// 31 + count exist; codes without a given glyph have width 0.
BigFont make_font(int16_t height, const std::map<char, std::vector<std::string>>& glyphs, int16_t count) {
    BigFont font;
    font.height = height;
    font.count = count;
    for (int16_t k = 1; k <= count; ++k) {
        const char ch = static_cast<char>(k + 31);
        const auto found = glyphs.find(ch);
        font.start[static_cast<size_t>(k)] = static_cast<int16_t>(font.rows[1].size() + 1);
        if (found == glyphs.end()) continue;
        font.width[static_cast<size_t>(k)] = static_cast<int16_t>(found->second[0].size());
        for (int16_t r = 1; r <= height; ++r)
            font.rows[static_cast<size_t>(r)] += found->second[static_cast<size_t>(r - 1)];
    }
    return font;
}

// Two rows per glyph: "A" draws AA over aa, and so on; the space is one column wide.
BigFont two_row_font() {
    return make_font(2,
                     {{' ', {" ", " "}},
                      {'A', {"AA", "aa"}},
                      {'B', {"BB", "bb"}},
                      {'C', {"CC", "cc"}},
                      {'D', {"DD", "dd"}},
                      {'E', {"EE", "ee"}},
                      {'F', {"FF", "ff"}},
                      {'G', {"GG", "gg"}},
                      {'H', {"HH", "hh"}}},
                     'H' - 31);
}

struct DrawTest : ::testing::Test {
    TextScreen screen;
    void SetUp() override {
        screen_init(screen, 25);
        // Dots everywhere, so that cleared cells show.
        for (auto& cell : screen.pages[0]) cell = Cell{'.', 0x07};
        screen_color(screen, 7, 0);
    }
    std::string row(int r, int from = 1, int length = 80) {
        return screen_row_codes(screen, r).substr(from - 1, length);
    }
};
}  // namespace

TEST_F(DrawTest, PrintAtCentresOnceAndWritesTheColumnBack) {
    int16_t column = 0;
    print_at(screen, 3, column, std::string(20, 'x'));
    EXPECT_EQ(column, 31);
    EXPECT_EQ(row(3, 30, 22), "." + std::string(20, 'x') + ".");
    print_at(screen, 4, column, "ab");  // centred again it would start at 40
    EXPECT_EQ(row(4, 30, 4), ".ab.");
}

TEST_F(DrawTest, PrintAtUsesTheCurrentColoursAndLeavesTheCursorBehind) {
    screen_color(screen, 14, 1);
    print_at(screen, 2, 5, "Hi");
    EXPECT_EQ(screen_cell(screen, 2, 5), (Cell{'H', 0x1E}));
    EXPECT_EQ(screen_cell(screen, 2, 6), (Cell{'i', 0x1E}));
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 7);
}

TEST_F(DrawTest, PrintAtARowOffTheScreenPrintsNothing) {
    print_at(screen, 26, 1, "X");
    print_at(screen, 0, 1, "X");
    EXPECT_EQ(row(25), std::string(80, '.'));
    EXPECT_EQ(row(1), std::string(80, '.'));
}

TEST_F(DrawTest, MarkupColoursEachRun) {
    print_markup(screen, 2, 5, "$Press: @Y# for Yes");
    EXPECT_EQ(row(2, 5, 16), "Press: Y for Yes");
    EXPECT_EQ(screen_cell(screen, 2, 5).attr, 0x0F);
    EXPECT_EQ(screen_cell(screen, 2, 11).attr, 0x0F);
    EXPECT_EQ(screen_cell(screen, 2, 12).attr, 0x0E);
    EXPECT_EQ(screen_cell(screen, 2, 13).attr, 0x07);
    EXPECT_EQ(screen_cell(screen, 2, 20).attr, 0x07);
    EXPECT_EQ(screen.cursor_column, 21);
}

TEST_F(DrawTest, BackgroundCodesKeepOrSetTheForeground) {
    screen_color(screen, 2, 0);
    print_markup(screen, 1, 1, "a%b&c@d");
    EXPECT_EQ(screen_cell(screen, 1, 1).attr, 0x02);
    EXPECT_EQ(screen_cell(screen, 1, 2).attr, 0x42);  // red background, green kept
    EXPECT_EQ(screen_cell(screen, 1, 3).attr, 0x1F);  // white on blue
    EXPECT_EQ(screen_cell(screen, 1, 4).attr, 0x1E);  // yellow, blue kept
    EXPECT_EQ(screen.foreground, 14);
    EXPECT_EQ(screen.background, 1);
}

TEST_F(DrawTest, MarkupOnlyTextChangesColoursAndPrintsNothing) {
    int16_t r = 3, c = 10;
    print_markup(screen, r, c, "@%");
    EXPECT_EQ(row(3), std::string(80, '.'));
    EXPECT_EQ(screen.foreground, 14);
    EXPECT_EQ(screen.background, 4);
    EXPECT_EQ(r, 3);
}

TEST_F(DrawTest, NewLineCodeMovesDownAtTheSameColumn) {
    int16_t r = 3, c = 5;
    print_markup(screen, r, c, "ab!cd!!e");
    EXPECT_EQ(r, 6);
    EXPECT_EQ(row(3, 5, 3), "ab.");
    EXPECT_EQ(row(4, 4, 4), ".cd.");
    EXPECT_EQ(row(5), std::string(80, '.'));
    EXPECT_EQ(row(6, 4, 3), ".e.");
}

TEST_F(DrawTest, RowZeroStartsAtTheCursorAndNewLineGoesToRowOne) {
    screen_locate(screen, 7, 3);
    int16_t r = 0, c = 10;
    print_markup(screen, r, c, "ab!cd");
    EXPECT_EQ(row(7, 3, 3), "ab.");
    EXPECT_EQ(row(1, 10, 3), "cd.");
    EXPECT_EQ(r, 1);
}

TEST_F(DrawTest, MarkupCentresByTheFullLengthAndWritesBack) {
    int16_t r = 2, c = 0;
    print_markup(screen, r, c, "@Y#");
    EXPECT_EQ(c, 40);
    EXPECT_EQ(screen_cell(screen, 2, 40), (Cell{'Y', 0x0E}));
    EXPECT_EQ(screen_cell(screen, 2, 41).code(), '.');
    print_markup(screen, r, c, "$long text");
    EXPECT_EQ(row(2, 40, 9), "long text");
}

TEST_F(DrawTest, BigTextWithNegativeBottomLeavesTheBoxUntouched) {
    const BigFont font = two_row_font();
    int16_t column = 3, right = 20, bottom = -1;
    big_text(screen, font, 2, column, right, bottom, "A B");
    EXPECT_EQ(row(2), "..AA BB" + std::string(73, '.'));
    EXPECT_EQ(row(3), "..aa bb" + std::string(73, '.'));
    EXPECT_EQ(bottom, -1);
    EXPECT_EQ(right, 20);
    EXPECT_EQ(row(4), std::string(80, '.'));
}

TEST_F(DrawTest, BigTextBottomZeroClearsItsOneLineToRightMinusOne) {
    const BigFont font = two_row_font();
    screen_color(screen, 11, 1);
    int16_t column = 3, right = 0, bottom = 0;
    big_text(screen, font, 2, column, right, bottom, "AB");
    EXPECT_EQ(right, 80);
    EXPECT_EQ(bottom, 4);
    EXPECT_EQ(row(2), ".." + std::string("AABB") + std::string(73, ' ') + ".");
    EXPECT_EQ(row(3), ".." + std::string("aabb") + std::string(73, ' ') + ".");
    EXPECT_EQ(row(4), std::string(80, '.'));
    EXPECT_EQ(screen_cell(screen, 2, 3).attr, 0x1B);
    EXPECT_EQ(screen_cell(screen, 3, 79).attr, 0x1B);
}

TEST_F(DrawTest, BigTextWrapsAtSpacesAndClearsTheRestOfTheBox) {
    const BigFont font = two_row_font();
    big_text(screen, font, 2, 1, 12, 9, "AB CD EF GH");
    EXPECT_EQ(row(2, 1, 13), "AABB CCDD  ..");
    EXPECT_EQ(row(3, 1, 13), "aabb ccdd  ..");
    EXPECT_EQ(row(4, 1, 13), "EEFF GGHH  ..");  // the space that broke the line is not drawn
    EXPECT_EQ(row(5, 1, 13), "eeff gghh  ..");
    for (int r = 6; r <= 9; ++r) EXPECT_EQ(row(r, 1, 13), std::string(11, ' ') + "..") << r;
    EXPECT_EQ(row(10), std::string(80, '.'));
}

TEST_F(DrawTest, BigTextStopsWhenTheNextLineLeavesTheBox) {
    const BigFont font = two_row_font();
    big_text(screen, font, 2, 1, 6, 5, "AB CD EF");
    EXPECT_EQ(row(2, 1, 7), "AABB ..");
    EXPECT_EQ(row(4, 1, 7), "CCDD ..");
    EXPECT_EQ(row(6), std::string(80, '.'));  // "EF" has no line left
}

TEST_F(DrawTest, BigTextWordWiderThanTheBox) {
    const BigFont font = two_row_font();
    struct Case {
        int16_t right;
        const char* text;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        // The glyph after one ending at the right edge starts beyond it and is lost.
        {4, "ABCD EF", "AABB.", "EEFF."},
        // A glyph that would cross the right edge goes to the next line.
        {5, "ABC", "AABB.", "CC  ."},
    };
    for (const Case& c : cases) {
        SetUp();
        big_text(screen, font, 2, 1, c.right, 9, c.text);
        EXPECT_EQ(row(2, 1, 5), c.line1) << c.text;
        EXPECT_EQ(row(4, 1, 5), c.line2) << c.text;
    }
}

TEST_F(DrawTest, CodesTheFontLacksTakeTheWidthOfItsSpace) {
    // Codes below 32 and beyond the last glyph are blanks as wide as the space, never its rows.
    const BigFont font = make_font(1, {{' ', {"__"}}, {'A', {"A"}}, {'B', {"BB"}}}, 'B' - 31);
    big_text(screen, font, 1, 1, 20, -1, std::string("A\x1F") + "ZB\x01" + "A");
    EXPECT_EQ(row(1, 1, 12), "A  " "  BB  A" "..");
    const BigFont no_space = make_font(1, {{'A', {"A"}}, {'B', {"BB"}}}, 'B' - 31);
    big_text(screen, no_space, 2, 1, 20, -1, "AZ\x90" "B");
    EXPECT_EQ(row(2, 1, 5), "ABB..");
}

TEST_F(DrawTest, AccentedLettersTheFontLacksAreDrawnWithTheirBaseLetters) {
    const BigFont font = make_font(1, {{' ', {" "}}, {'e', {"e"}}, {'O', {"O"}}, {'n', {"n"}}, {'s', {"s"}}}, 'z' - 31);
    // è Ö ñ ß, and ¢, which is no letter.
    big_text(screen, font, 1, 1, 20, -1, "èÖñß¢");
    EXPECT_EQ(row(1, 1, 6), "eOns .");
    // A font that holds a code uses its own glyph.
    BigFont full = make_font(1, {{'e', {"e"}}}, 224);
    full.rows[1] += "\x8A";
    full.width[0x8A - 31] = 1;
    full.start[0x8A - 31] = static_cast<int16_t>(full.rows[1].size());
    big_text(screen, full, 2, 1, 20, -1, "è");
    EXPECT_EQ(row(2, 1, 2), "\x8A.");
}

TEST_F(DrawTest, WordWrapCountsTheWidthOfLettersDrawnInTheirPlace) {
    // "ab è": the è takes the width of e, so the word no longer fits and wraps.
    const BigFont font = make_font(1, {{' ', {" "}}, {'a', {"aa"}}, {'b', {"bb"}}, {'e', {"eee"}}}, 'z' - 31);
    big_text(screen, font, 1, 1, 7, 3, "ab è");
    EXPECT_EQ(row(1, 1, 8), "aabb  ..");
    EXPECT_EQ(row(2, 1, 8), "eee   ..");
}

TEST(BaseLetter, EveryAccentedLetterOfCodePage437HasItsBase) {
    const std::string accented = "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93"
                                 "\x94\x95\x96\x97\x98\x99\x9A\x9F\xA0\xA1\xA2\xA3\xA4\xA5\xE1";
    const std::string bases = "CueaaaaceeeiiiAAEaAooouuyOUfaiounNs";
    ASSERT_EQ(accented.size(), bases.size());
    for (size_t i = 0; i < accented.size(); ++i)
        EXPECT_EQ(base_letter(static_cast<uint8_t>(accented[i])), static_cast<uint8_t>(bases[i]))
            << static_cast<int>(static_cast<uint8_t>(accented[i]));
    // Signs, box drawing, Greek and plain ASCII have none.
    for (const int code : std::initializer_list<int>{0, 'e', 127, 0x9B, 0x9C, 0x9D, 0x9E, 0xA6, 0xA7, 0xA8, 0xC4, 0xDB, 0xE0, 0xE2, 0xE6, 0xFF})
        EXPECT_EQ(base_letter(static_cast<uint8_t>(code)), 0) << code;
}

TEST_F(DrawTest, NegativeColumnDrawsTheTopFourRows) {
    const BigFont font = make_font(5, {{'A', {"1", "2", "3", "4", "5"}}}, 'A' - 31);
    int16_t column = -3, right = 0, bottom = -1;
    big_text(screen, font, 2, column, right, bottom, "A");
    EXPECT_EQ(column, 3);
    EXPECT_EQ(right, 80);
    EXPECT_EQ(row(2, 1, 4), "..1.");
    EXPECT_EQ(row(5, 1, 4), "..4.");
    EXPECT_EQ(row(6, 1, 4), "....");
}

TEST_F(DrawTest, BigTextDrawsNothingOutsideTheScreen) {
    const BigFont font = two_row_font();
    big_text(screen, font, 25, 79, 100, -1, "AB");
    EXPECT_EQ(row(25, 77, 4), "..AA");
    EXPECT_EQ(row(1), std::string(80, '.'));  // nothing wrapped round
    EXPECT_EQ(row(24), std::string(80, '.'));
}

namespace {
// A Unifont table: Ё with dots in its top-left and bottom-right corners, 東 with one dot in the
// middle, ő (whose o the font below has), the stand-in U+FFFD as a bar at its left, and the
// zero-width joiner and a variation selector as the full boxes Unifont draws them as.
UnifontTable small_unifont() {
    UnifontTable table;
    std::string yo = "0401:", east = "6771:", o = "0151:", stand_in = "FFFD:";
    for (int r = 0; r < 16; ++r) {
        yo += r < 4 ? "F0" : r >= 12 ? "0F" : "00";
        east += r == 7 ? "0100" : "0000";
        o += "3C";
        stand_in += "80";
    }
    const std::string box(32, 'F');
    read_unifont_hex(table, o + "\n" + yo + "\n" + "200D:" + box + "\n" + east + "\n" + "FE0F:" + box + "\n" +
                                stand_in + "\n");
    table.read = true;
    return table;
}
}  // namespace

TEST_F(DrawTest, CharactersTheFontLacksAreDrawnFromUnifontInBlocks) {
    UnifontTable unifont = small_unifont();
    BigFont font = two_row_font();
    font.rows[1] += "oo";
    font.rows[2] += "oo";
    font.count = 'o' - 31;
    font.start['o' - 31] = static_cast<int16_t>(font.rows[1].size() - 1);
    font.width['o' - 31] = 2;
    font.unifont = &unifont;
    struct Case {
        std::string text;
        std::string top, bottom;  // the first cells of the two rows
    };
    const Case cases[] = {
        // A narrow glyph is height + 1 columns, a wide one twice the height; the last is blank.
        {"Ё東A", "\xDF   \xDC  AA", " \xDC     aa"},
        // A letter whose base letter the font has keeps the font's style, spelt either way.
        {"őA", "ooAA", "ooaa"},
        {"o\xCC\x8B" "A", "ooAA", "ooaa"},
        // A mark that composes with nothing is dropped from a letter the font has.
        {"A\xCC\xB8" "A", "AAAA", "aaaa"},
        // What neither has is a blank as wide as the space.
        {"\xE2\x82\xAC" "A", " AA", " aa"},
        // A joiner or a variation selector draws nothing of its own, even where Unifont has a box.
        {"\xD0\x81\xEF\xB8\x8F" "A", "\xDF  AA", " \xDC aa"},
        {"\xE2\x80\x8D" "A", "AA", "aa"},
        {"A\xE2\x80\x8D" "A", "AAAA", "aaaa"},
        // Each byte that is not UTF-8 (a lone continuation byte, a cut-off sequence) is a stand-in.
        {"\x80" "A", "\xDB  AA", "\xDB  aa"},
        {"\xE6\x9D" "A", "\xDB  \xDB  AA", "\xDB  \xDB  aa"},
    };
    for (const Case& c : cases) {
        big_text(screen, font, 1, 1, 80, 0, c.text);
        EXPECT_EQ(row(1, 1, c.top.size()), c.top) << c.text;
        EXPECT_EQ(row(2, 1, c.bottom.size()), c.bottom) << c.text;
    }
    // Without the table (no Unifont installed) Ё has no base letter the font holds.
    font.unifont = nullptr;
    big_text(screen, font, 1, 1, 80, 0, "ЁA");
    EXPECT_EQ(row(1, 1, 3), " AA");
}

TEST_F(DrawTest, TheLitBytesColourTheCharactersThatBeginInThem) {
    UnifontTable unifont = small_unifont();
    BigFont font = two_row_font();
    font.unifont = &unifont;
    screen_color(screen, 7, 0);
    // Ё is two bytes: a cut inside it still lights all of it, and nothing after.
    for (const size_t lit : {size_t{1}, size_t{2}}) {
        big_text_lit(screen, font, 1, 1, 80, 0, "Ё東", lit, 14);
        EXPECT_EQ(screen_cell(screen, 1, 1).attr, 0x0E) << lit;
        EXPECT_EQ(screen_cell(screen, 2, 2).attr, 0x0E) << lit;
        EXPECT_EQ(screen_cell(screen, 1, 5).attr, 0x07) << lit;
    }
    big_text_lit(screen, font, 1, 1, 80, 0, "Ё東", 5, 14);
    EXPECT_EQ(screen_cell(screen, 1, 5), (Cell{0xDC, 0x0E}));
}

TEST_F(DrawTest, AJapaneseAndACyrillicTitleAreBigFromTheInstalledUnifont) {
    UnifontTable unifont;  // the Debian package's file
    BigFont font;
    load_big_font(font, "");
    font.unifont = &unifont;
    const auto is_block = [](char c) { return c == ' ' || c == '\xDB' || c == '\xDC' || c == '\xDF'; };
    // Each kanji is ten columns of blocks, the last of them blank.
    big_text(screen, font, 1, 1, 80, 0, "東京事変");
    for (int k = 0; k < 4; ++k) {
        std::string glyph;
        for (int r = 1; r <= 5; ++r) glyph += row(r, 1 + 10 * k, 10);
        EXPECT_TRUE(std::all_of(glyph.begin(), glyph.end(), is_block)) << k;
        EXPECT_GT(std::count_if(glyph.begin(), glyph.end(), [](char c) { return c != ' '; }), 12) << k;
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r, 10 + 10 * k, 1), " ") << k;
    }
    EXPECT_EQ(row(1, 41, 39), std::string(39, ' '));
    // The Cyrillic letters come from Unifont, six columns each; the digits keep the font's own.
    big_text(screen, font, 10, 1, 80, 0, "01");
    big_text(screen, font, 1, 1, 80, 0, "Трек 01");
    const int digits = 1 + 4 * 6 + font.width[1];
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(row(r, digits, 12), row(9 + r, 1, 12)) << r;
        const std::string letters = row(r, 1, 24);
        EXPECT_TRUE(std::all_of(letters.begin(), letters.end(), is_block)) << r;
    }
    for (int k = 0; k < 4; ++k) {
        std::string glyph;
        for (int r = 1; r <= 5; ++r) glyph += row(r, 1 + 6 * k, 6);
        EXPECT_NE(glyph.find_first_not_of(' '), std::string::npos) << k;
    }
}
