#include "utils/calculator.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/clocked_input.hpp"
#include "tui/draw.hpp"

namespace {
const std::string ESC = "\x1b", BACKSPACE = "\b";

struct CalculatorTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
    }
    App& app() { return *d.app; }
    CalculatorState& calc() { return d.app->calculator; }
    // Types each character of `keys` into the calculator.
    void type(const std::string& keys) {
        for (char c : keys) ASSERT_TRUE(calculator_key(app(), std::string(1, c))) << c;
    }
    // The number row as the large font draws `text` there, compared with the screen.
    bool shows(const std::string& text) {
        TextScreen want;
        screen_init(want, 25);
        big_text(want, app().font, 12, 1, 80, 0, text);
        for (int row = 12; row < 12 + app().font.height; ++row)
            if (screen_row_codes(want, row) != screen_row_codes(app().screen, row)) return false;
        return true;
    }
};
}  // namespace

TEST_F(CalculatorTest, TwoPlusThreeIsFiveThenANewCalculation) {
    type("2+3=");
    EXPECT_EQ(calc().result, 5.0f);
    EXPECT_TRUE(shows(" 5"));
    type("4*");
    EXPECT_TRUE(shows(" 4"));
    type("5=");
    EXPECT_EQ(calc().result, 20.0f);
    EXPECT_TRUE(shows(" 20"));
    type("9-12=");
    EXPECT_TRUE(shows("-3"));
    type("1/4=");
    EXPECT_TRUE(shows(" .25"));
}

TEST_F(CalculatorTest, ALoneZeroIsDroppedSoSevenOverZeroDividesByTheResult) {
    type("7/0");
    EXPECT_EQ(calc().entry, "");
    type("=");
    EXPECT_EQ(calc().result, 1.0f);
    // A division by a real zero leaves the result alone.
    type("7/.0=");
    EXPECT_EQ(calc().result, 7.0f);
    EXPECT_TRUE(shows(" 7"));
    type("05");
    EXPECT_EQ(calc().entry, "5");
}

TEST_F(CalculatorTest, SpaceChangesTheSign) {
    type("12 ");
    EXPECT_EQ(calc().entry, "-12");
    EXPECT_TRUE(shows("-12"));
    type(" ");
    EXPECT_EQ(calc().entry, "12");
    EXPECT_TRUE(shows("12"));
}

TEST_F(CalculatorTest, ANinthCharacterOrASecondPointBeeps) {
    type("1234.567");
    EXPECT_EQ(d.rig.display.bells, 0);
    type("8");
    EXPECT_EQ(d.rig.display.bells, 1);
    EXPECT_EQ(calc().entry, "1234.567");
    type(".");
    EXPECT_EQ(d.rig.display.bells, 2);
    type(BACKSPACE + BACKSPACE);
    EXPECT_EQ(calc().entry, "1234.5");
    EXPECT_TRUE(shows("1234.5"));
}

TEST_F(CalculatorTest, MemoryKeepsANumberAndRecallsIt) {
    type("42m");
    type("+1=");
    EXPECT_EQ(calc().result, 43.0f);
    type("r*2=");
    EXPECT_EQ(calc().result, 84.0f);
    // With nothing typed, M keeps the result shown.
    type("m");
    EXPECT_EQ(calc().memory, 84.0f);
}

TEST_F(CalculatorTest, AResultBeyondSinglePrecisionKeepsTheOneBeforeAndBeeps) {
    calc().result = 1e38f;
    type("*9=");
    EXPECT_EQ(calc().result, 1e38f);
    EXPECT_EQ(d.rig.display.bells, 1);
    EXPECT_TRUE(shows(" 1E+38"));
}

TEST_F(CalculatorTest, OpeningAgainGoesOnWithTheHalfTypedNumberAndItsOperator) {
    for (const std::string k : {"2", "+", "3", "\x1b"}) d.input.keys.push_back(k);
    calculator(app());
    EXPECT_EQ(calc().entry, "3");
    EXPECT_EQ(calc().pending_operator, "+");
    d.input.keys.push_back(ESC);
    calculator(app());
    EXPECT_EQ(calc().result, 5.0f);
    EXPECT_TRUE(shows(" 5"));
    EXPECT_EQ(screen_row_codes(app().screen, 20).substr(7, 66),
              "Enter Num, Opr (+-*/=), SPACE=\xF1, BKSPC=Erase Digit. ESC when done!");
}

TEST_F(CalculatorTest, TheLoopWaitsForKeysAndKeepsThePanelMoving) {
    for (const std::string k : {"", "", "6", "*", "", "7", "=", "\x1b"}) d.input.keys.push_back(k);
    calculator(app());
    EXPECT_EQ(calc().result, 42.0f);
    EXPECT_EQ(d.input.waits, 3);
}

TEST(CalculatorNumberText, AsBasicPrintsSinglesAndDoubles) {
    const std::pair<float, const char*> singles[] = {
        {5, " 5"},           {-12, "-12"},           {0, " 0"},
        {0.5f, " .5"},       {-0.25f, "-.25"},       {1234567, " 1234567"},
        {12345678, " 1.234568E+07"}, {10000000, " 1E+07"}, {2.0f / 3, " .6666667"},
        {1e-7f, " .0000001"}, {1.5e-7f, " 1.5E-07"}, {0.1f, " .1"},
        {123.456f, " 123.456"},
    };
    for (const auto& [value, want] : singles) EXPECT_EQ(single_text(value), want) << value;
    EXPECT_EQ(double_text(-12), "-12");
    EXPECT_EQ(double_text(-0.1), "-.1");
    EXPECT_EQ(double_text(-12345678), "-12345678");
    EXPECT_EQ(double_text(-0.0), " 0");
}
