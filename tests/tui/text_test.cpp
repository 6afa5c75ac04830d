#include "tui/text.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

TEST(FormatMmSs, TakesTheLastTwoDigitsOfEachPart) {
    struct Case {
        int32_t a, b;
        const char* text;
    };
    const Case cases[] = {
        {5, 7, "05:07"},  {123, 254, "23:00"}, {0, 254, "00:00"},
        {-1, 0, "99:00"}, {59, 59, "59:59"},   {-100, 0, " 0:00"},  // stays five wide
    };
    for (const Case& c : cases) EXPECT_EQ(format_mm_ss(c.a, c.b), c.text) << c.a << "," << c.b;
}

TEST(TrimRight, RemovesBlanksAndControlCharactersOnly) {
    EXPECT_EQ(trim_right("abc \t\r\n"), "abc");
    EXPECT_EQ(trim_right(" a b  "), " a b");
    EXPECT_EQ(trim_right("x\xB3"), "x\xB3");  // code page 437 line characters stay
    EXPECT_EQ(trim_right("   "), "");
    EXPECT_EQ(trim_right(""), "");
}

TEST(FileExists, ForWhatOpensForReadingWithoutWaitingOnIt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("td_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "there.txt") << "x";
    EXPECT_EQ(file_exists((dir / "there.txt").string()), 1);
    EXPECT_EQ(file_exists((dir / "missing.txt").string()), 0);
    EXPECT_EQ(file_exists(""), 0);
    // A folder or a pipe with no writer in a file's place is there: its read says what it is.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(file_exists((dir / "pipe").string()), 1);
    EXPECT_EQ(file_exists(dir.string()), 1);
    std::filesystem::remove_all(dir);
}

TEST(StripHyphens, DropsHyphensAndWhatFollowsALateAt) {
    EXPECT_EQ(strip_hyphens("sing-a-long"), "singalong");
    EXPECT_EQ(strip_hyphens("hel-lo@1234"), "hello");
    EXPECT_EQ(strip_hyphens("ab@c"), "ab");    // "@" at position 3
    EXPECT_EQ(strip_hyphens("a@bc"), "a@bc");  // at position 2 it is kept
    EXPECT_EQ(strip_hyphens("@abc"), "@abc");
    EXPECT_EQ(strip_hyphens("a@b@c"), "a@b");  // the first "@" from position 3 on
    EXPECT_EQ(strip_hyphens(""), "");
}

TEST(NumberText, HasSignPlaceAndTrailingBlank) {
    EXPECT_EQ(number_text(5), " 5 ");
    EXPECT_EQ(number_text(-5), "-5 ");
    EXPECT_EQ(number_text(0), " 0 ");
    EXPECT_EQ(number_text(1234567), " 1234567 ");
}

TEST(FormatTemplate, RightAlignsInTheHashField) {
    struct Case {
        const char* pattern;
        int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {"##", 5, " 5"},     {"##", 99, "99"},      {"##", 123, "%123"},         {"###", 42, " 42"},
        {"###", 100, "100"}, {"Stp##", 3, "Stp 3"}, {"Stp##", 100, "Stp%100"},   {"######## ", 12345, "   12345 "},
        {"##", -5, "-5"},    {"##", -15, "%-15"},   {"no field", 7, "no field"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_template(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(NumericValue, TakesTheLongestNumericPrefix) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2abc", 2}, {"abc", 0},   {"12.5", 12.5}, {"  -3", -3},   {"", 0},     {"+7", 7},      {".5", 0.5}, {"-", 0},
        {".", 0},    {"1e2", 100}, {"1e", 1},      {"2E-1x", 0.2}, {" 4 5", 4}, {"3.2.1", 3.2}, {"\t 8", 8},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(numeric_value(c.text), c.value) << c.text;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        int64_t rounded;
    };
    const Case cases[] = {{12.5, 12}, {13.5, 14}, {0.5, 0},   {1.5, 2},  {-2.5, -2}, {-3.5, -4},
                          {2.4, 2},   {2.6, 3},   {-2.6, -3}, {-0.4, 0}, {7, 7}};
    for (const Case& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
    EXPECT_EQ(round_half_even(1e300), INT64_MAX);
    EXPECT_EQ(round_half_even(-1e300), INT64_MIN);
}

TEST(ToUpper, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(to_upper("intro = 20"), "INTRO = 20");
    EXPECT_EQ(to_upper("\x82z"), "\x82Z");
}
