#include "platform/system/text_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
// Fixtures as the rippers and lyric sites of each language wrote them (a few lines, since one
// short title is too little for anyone to tell the code page by).
const std::string CP1251_SHEET =
    "PERFORMER \"\xCA\xE8\xED\xEE\"\n"                           // Кино
    "TITLE \"\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\"\n"  // Группа крови
    "TITLE \"\xD2\xF0\xE5\xEA 01\"\n";                           // Трек 01
const std::string SJIS_SHEET =
    "PERFORMER \"\x93\x8C\x8B\x9E\x8E\x96\x95\xCF\"\n"  // 東京事変
    "TITLE \"\x8B\xB3\x88\xE7\"\n"                      // 教育
    "TITLE \"\x97\xD1\x8C\xE7\x82\xCC\x89\x53\"\n";     // 林檎の唄
const std::string GBK_LRC =
    "[ti:\xD4\xC2\xC1\xC1\xB4\xFA\xB1\xED\xCE\xD2\xB5\xC4\xD0\xC4]\n"  // 月亮代表我的心
    "[00:01.00]\xC4\xE3\xCE\xCA\xCE\xD2\xB0\xAE\xC4\xE3\xD3\xD0\xB6\xE0\xC9\xEE\n"
    "[00:05.00]\xCE\xD2\xB0\xAE\xC4\xE3\xD3\xD0\xBC\xB8\xB7\xD6\n";
const std::string EUC_KR_LRC =
    "[00:01.00]\xB3\xAA\xB4\xC2 \xB3\xCA\xB8\xA6 \xBB\xE7\xB6\xFB\xC7\xD8\n"  // 나는 너를 사랑해
    "[00:05.00]\xBF\xC0\xB4\xC3 \xB9\xE3 \xC7\xCF\xB4\xC3\n";                 // 오늘 밤 하늘
const std::string KOI8_SHEET = "TITLE \"\xD4\xD2\xC5\xCB 01\"\nTITLE \"\xB3\xCC\xCB\xC1\"\n";  // трек 01, Ёлка
const std::string CP1252_LRC = "[00:01.00]Don\x92t stop \x93live\x94 \x96 caf\xE9 na\xEFve\n";
}  // namespace

TEST(DetectCodePage, NamesTheCodePageTheFileWasWrittenIn) {
    const std::pair<std::string, std::string> cases[] = {
        {CP1251_SHEET, "WINDOWS-1251"},
        {SJIS_SHEET, "CP932"},
        {GBK_LRC, "GB18030"},
        {EUC_KR_LRC, "CP949"},
        {KOI8_SHEET, "KOI8-R"},
        {CP1252_LRC, "WINDOWS-1252"},
        // Nothing to judge by, or bytes of no code page: the fallback.
        {"", "WINDOWS-1252"},
        {"\xFF\xFE\xFF\xFE", "WINDOWS-1252"},
    };
    for (const auto& [bytes, want] : cases) EXPECT_EQ(detect_code_page(bytes), want) << bytes;
}

TEST(CodePageToUtf8, ReadsEachPageAndFallsBackWhereThePageHasNoCharacter) {
    struct Case {
        std::string bytes, code_page, want;
    };
    const Case cases[] = {
        {"\xD2\xF0\xE5\xEA 01", "WINDOWS-1251", "Трек 01"},
        {"\x93\x8C\x8B\x9E\x8E\x96\x95\xCF", "CP932", "東京事変"},
        // The second byte of 表 is a backslash in ASCII; it stays part of the character.
        {"\x95\x5C", "CP932", "表"},
        {"\xD4\xC2\xC1\xC1", "GB18030", "月亮"},
        {"\xC7\xCF\xB4\xC3", "CP949", "하늘"},
        {"\xB3\xCC\xCB\xC1", "KOI8-R", "Ёлка"},
        {"\xAF\xF3\xB3\xE6 g\xEA\x9Cl\xB9", "WINDOWS-1250", "Żółć gęślą"},
        {"caf\xE9 \x80", "WINDOWS-1252", "café €"},
        // A lead byte cut off at the end has no character in Shift-JIS: every byte is kept as
        // Windows-1252 instead of the text being lost.
        {"ab\x93", "CP932", "ab\xE2\x80\x9C"},
        {"ab\x81", "WINDOWS-1252", "ab\xC2\x81"},
        {"x", "NO-SUCH-PAGE", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(code_page_to_utf8(c.bytes, c.code_page), c.want) << c.code_page;
}

TEST(CodePageName, SaysThePageAsPeopleKnowIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"WINDOWS-1252", "Latin-1"}, {"CP932", "Shift-JIS"}, {"CP949", "EUC-KR"}, {"GB18030", "GB18030"}};
    for (const auto& [page, want] : cases) EXPECT_EQ(code_page_name(page), want);
}
