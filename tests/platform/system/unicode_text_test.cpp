#include "platform/system/unicode_text.hpp"

#include <gtest/gtest.h>

#include "platform/system/cp437.hpp"
#include "support/script_samples.hpp"

TEST(Utf8Check, RefusesSurrogatesOverlongFormsAndValuesPastTheLastCodePoint) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80", true},  // é 東 😀
        {"\xED\x9F\xBF", true},                          // U+D7FF, the last before the surrogates
        {"\xED\xA0\x80", false},                         // U+D800
        {"\xED\xBF\xBF", false},                         // U+DFFF
        {"\xEE\x80\x80", true},                          // U+E000
        {"\xC0\xAF", false},                             // "/" in two bytes
        {"\xE0\x80\xAF", false},                         // and in three
        {"\xF0\x80\x80\xAF", false},                     // and in four
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {"\xF4\x90\x80\x80", false},                     // U+110000
        {"\x80", false},                                 // a lone continuation byte
        {"\xE6\x9D", false},                             // a sequence cut short
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

TEST(TextColumns, EachScriptTakesTheColumnsATerminalGivesIt) {
    for (const ScriptSample& s : SCRIPT_SAMPLES) {
        EXPECT_EQ(to_nfc(s.text), s.nfc) << s.name;
        EXPECT_EQ(text_columns(s.nfc), s.columns) << s.name;
        // Cut anywhere, a text never splits a character and never takes more than asked.
        for (int columns = 0; columns <= s.columns; ++columns) {
            const std::string_view kept = cut_to_columns(s.nfc, columns);
            EXPECT_LE(text_columns(kept), columns) << s.name;
            EXPECT_GE(text_columns(kept), columns - 1) << s.name;  // only a wide character leaves a gap
            EXPECT_EQ(s.nfc.substr(0, kept.size()), kept);
            EXPECT_EQ(cluster_offset(s.nfc, cluster_count(kept)), kept.size()) << s.name << " at " << columns;
        }
    }
}

TEST(Graphemes, ALetterWithItsMarksAnEmojiSequenceAndASyllableAreOneCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"e\u0301\u0302x", "e\u0301\u0302"},                                                // marks on a letter
        {"\U0001F469\U0001F3FD\u200D\U0001F3A4!", "\U0001F469\U0001F3FD\u200D\U0001F3A4"},  // skin tone and ZWJ
        {"\U0001F1EF\U0001F1F5\U0001F1EC", "\U0001F1EF\U0001F1F5"},                         // a flag is a pair
        {"\u1100\u1161\u11A8x", "\u1100\u1161\u11A8"},                                      // Hangul from its jamo
        {"\u0938\u0902x", "\u0938\u0902"},                                                  // Devanagari with its sign
        {"\r\nx", "\r"},                                                                    // a control code alone
        {"\x80\u0301", "\x80"},                                                             // an invalid byte alone
    };
    for (const auto& [text, first] : cases) EXPECT_EQ(text.substr(0, grapheme_length(text, 0)), first) << text;
    EXPECT_EQ(cluster_columns("\U0001F469\U0001F3FD\u200D\U0001F3A4"), 2);
    EXPECT_EQ(cluster_columns("\u2764\uFE0F"), 2);  // made an emoji by its selector
    EXPECT_EQ(cluster_columns("\u0301"), 1);        // a mark with no letter still takes its cell
    EXPECT_EQ(cluster_substr("ABC\u65E5\u672C\u0301DEF", 3, 2), "\u65E5\u672C\u0301");
}

TEST(Nfc, TextFromOutsideIsComposedAndBytesThatAreNotUtf8StayWhereTheyWere) {
    const std::pair<std::string, std::string> cases[] = {
        {"Cafe\u0301", "Caf\u00E9"},
        {"A\u030A", "\u00C5"},
        {"\u1100\u1161", "\uAC00"},
        {"e\xFF\u0301", "e\xFF\u0301"},  // the stray byte keeps the mark from its letter
        {"e\u0301\x80"
         "a\u0308",
         "\u00E9\x80\u00E4"},
        {"plain ASCII", "plain ASCII"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(to_nfc(in), want) << in;
}

TEST(ShownCluster, NoControlByteOrBrokenSequenceReachesTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"A", "A"},
        {"\x1B", "\u2190"},  // ESC as its arrow
        {"\x07", "\u2022"},
        {"\x7F", "\u2302"},
        {"\xC2\x9B", "\uFFFD"},      // a C1 control would start a sequence on some terminals
        {"\x80", "\uFFFD"},          // a lone continuation byte
        {"\xED\xA0\x80", "\uFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD"},
        {"\U000E0080", "\uFFFD"},    // unassigned
        {"\u0301", "\u00A0\u0301"},  // a mark with no letter gets a base of its own
        {"e\u0301", "e\u0301"},
    };
    for (const auto& [cluster, want] : cases) EXPECT_EQ(shown_cluster(cluster), want) << cluster;
    EXPECT_EQ(printable_text("a\x1B[2J\r\xFF b"), "a\u2190[2J\u266A\uFFFD b");
    EXPECT_EQ(with_control_glyphs("a\x1B\r\xFF"), "a\u2190\u266A\xFF");  // only control codes change
}

TEST(Utf8Prefix, NeverEndsInsideASequence) {
    const std::string text = "a\u00E9\u6771\U0001F600";  // 1 + 2 + 3 + 4 bytes
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3},   {4, 3},  {5, 3},
                                               {6, 6}, {7, 6}, {9, 6}, {10, 10}, {20, 10}};
    for (const auto& [bytes, kept] : cases) EXPECT_EQ(utf8_prefix(text, bytes).size(), kept) << bytes;
}

TEST(TextLines, Utf8FilesStayAndOldCodePageFilesAreReadAsTheirGlyphs) {
    EXPECT_EQ(decode_text_lines({"\xEF\xBB\xBF\xD0\x81\xD0\xBB", "x"}),
              (std::vector<std::string>{"\u0401\u043B", "x"}));
    EXPECT_EQ(decode_text_lines({"Fr\x8Are", "\xC3\x9A"}), (std::vector<std::string>{"Fr\u00E8re", "\u251C\u00DC"}));
    // A text that holds a line break writes it as its glyph; everything else as it is.
    EXPECT_EQ(encode_text_lines({"a\nb\rc", "\u6771\x01"}),
              (std::vector<std::string>{"a\u25D9b\u266Ac", "\u6771\x01"}));
    EXPECT_EQ(decode_mixed_text("a\xE2\x94\x82"
                                "b\xB3"),
              "a\u2502b\u2502");
}
