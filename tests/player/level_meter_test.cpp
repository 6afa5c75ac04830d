#include "player/level_meter.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/sound_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
constexpr char RULE = static_cast<char>(205), BLOCK = static_cast<char>(254);

struct LevelMeterTest : TwelveTrackTest {
    int64_t now_index() { return dsp_sample_index(rig.clock.now()); }
    uint8_t attr(int column) { return screen_cell(app().screen, 3, column).attr; }
    // What the meter should show for n yellow and r red blocks on each side.
    static std::string meter(int n, int r) {
        const std::string side_rule(static_cast<size_t>(37 - n - r), RULE);
        return side_rule + std::string(static_cast<size_t>(r + n), BLOCK) + "][" +
               std::string(static_cast<size_t>(n + r), BLOCK) + side_rule;
    }
};
}  // namespace

TEST_F(LevelMeterTest, SilenceIsTheRuleWithTheMiddleMark) {
    draw_level_meter(app());
    EXPECT_EQ(rig.cells(3, 3, 76), meter(0, 0));
    for (int column = 3; column <= 78; ++column) EXPECT_EQ(attr(column), 2) << column;
}

TEST_F(LevelMeterTest, FullScaleGoesRedBeyondTwentyFiveBlocks) {
    feed_dsp_constant(rig.sound.card(), now_index(), 200, 255);
    draw_level_meter(app());
    EXPECT_EQ(rig.cells(3, 3, 76), meter(25, 11));
    EXPECT_EQ(attr(3), 2);
    EXPECT_EQ(attr(4), 12);
    EXPECT_EQ(attr(14), 12);
    EXPECT_EQ(attr(15), 14);
    EXPECT_EQ(attr(39), 14);
    EXPECT_EQ(attr(40), 2);
    EXPECT_EQ(attr(41), 2);
    EXPECT_EQ(attr(42), 14);
    EXPECT_EQ(attr(66), 14);
    EXPECT_EQ(attr(67), 12);
    EXPECT_EQ(attr(77), 12);
    EXPECT_EQ(attr(78), 2);
}

TEST_F(LevelMeterTest, TheLoudestSampleSetsTheLength) {
    struct Case {
        uint8_t loud;
        int n, r;
    };
    // Amplitude is 127 - b below 127, b - 127 above; blocks = amplitude / 3.6, rounded.
    const Case cases[] = {{187, 17, 0}, {217, 25, 0}, {219, 25, 1}, {37, 25, 0}, {0, 25, 10}, {130, 1, 0}, {128, 0, 0}};
    for (const Case& c : cases) {
        rig.clock.advance(1.0);
        std::vector<uint8_t> bytes(150, DSP_SILENCE);
        bytes[60] = c.loud;
        feed_dsp_bytes(rig.sound.card(), now_index(), bytes);
        draw_level_meter(app());
        EXPECT_EQ(rig.cells(3, 3, 76), meter(c.n, c.r)) << int(c.loud);
    }
}

TEST_F(LevelMeterTest, OnlyAHundredSamplesAreMeasured) {
    std::vector<uint8_t> bytes(150, DSP_SILENCE);
    bytes[100] = 255;
    feed_dsp_bytes(rig.sound.card(), now_index(), bytes);
    draw_level_meter(app());
    EXPECT_EQ(rig.cells(3, 3, 76), meter(0, 0));
}

TEST_F(LevelMeterTest, WithNoCardTheEmptyBusReadsAsFullScale) {
    App bare(Devices{*rig.drives, rig.display, rig.input, rig.joystick, rig.clock, rig.commands});
    screen_init(bare.screen, 25);
    draw_level_meter(bare);
    EXPECT_EQ(screen_row_codes(bare.screen, 3).substr(2, 76), meter(25, 11));
}
