#include "views/frequency_bars_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/sound_fixtures.hpp"
#include "support/view_fixtures.hpp"

namespace {
constexpr uint8_t BLOCK = 220;
constexpr int BOTTOM = 21;  // the row below the work area on 25 lines with the panel

struct BarsTest : ::testing::Test {
    ViewRig v;
    BarParams& bars() { return v.app().bars; }
    SoundCard& card() { return v.rig.sound.card(); }
    int64_t now_index() { return dsp_sample_index(v.rig.clock.now()); }
    void enter() {
        v.player().display_mode = MODE_FREQ_BARS;
        v.draw_pass();
    }
    // The height of the bar at `column`: blocks counted up from the bottom work row.
    int height(int column) {
        int h = 0;
        while (h < 17 && v.ch(BOTTOM - 1 - h, column) == BLOCK) ++h;
        return h;
    }
};
}  // namespace

TEST(BarRange, AsManyBarsAsFitInSeventySixColumnsUpToBin127) {
    struct Case {
        int16_t start, width, end;
    };
    const Case cases[] = {{6, 4, 24}, {6, 2, 43}, {6, 15, 10}, {1, 3, 25}, {100, 2, 127}, {127, 4, 127}, {200, 4, 127}};
    for (const Case& c : cases) {
        BarParams bars;
        bars.range_start = c.start;
        bars.bar_width = c.width;
        derive_bar_range(bars);
        EXPECT_EQ(bars.range_end, c.end) << c.start << " " << c.width;
    }
}

TEST(BarSpeed, StartValuesFromTheCalibratedLoopRate) {
    BarParams bars;
    set_bar_speed(bars, {441, 441});
    EXPECT_EQ(bars.samples, 441);
    EXPECT_EQ(bars.scope_delay, 441);
    set_bar_speed(bars, {4, 5});
    EXPECT_EQ(bars.samples, 10);  // never fewer than 10 samples a frame
    EXPECT_EQ(bars.scope_delay, 4);
}

TEST_F(BarsTest, SilenceDrawsNoBarsWithTheStartRange) {
    v.mark(BOTTOM - 1, 10);
    bars().samples = 441;
    enter();
    for (int row = 4; row < BOTTOM; ++row) EXPECT_EQ(v.cells(row, 1, 80), std::string(80, ' ')) << row;
}

TEST_F(BarsTest, ABarStandsOneRowBelowItsSumAndSinksARowAFrameInSilence) {
    // Every sample 169 is an amplitude of 1.0 with no step from the one before, so each lands in
    // bin 1; the first of a frame steps from 0 and lands in bin 43.
    feed_dsp_constant(card(), now_index(), 20, 169);
    bars().samples = 10;
    bars().range_start = 1;
    derive_bar_range(bars());
    enter();
    EXPECT_EQ(height(3), 8);
    EXPECT_EQ(v.cells(BOTTOM - 1, 3, 4), "\xDC\xDC\xDC ");  // three columns and a blank one
    EXPECT_EQ(v.attr(BOTTOM - 1, 3), 2);
    EXPECT_EQ(height(7), 0);  // bin 2 is empty
    feed_dsp_constant(card(), now_index() + 10, 2000, DSP_SILENCE);
    v.rig.clock.advance(0.011);  // the next pass: a fresh block, the reader still in step
    for (int expected = 7; expected >= 0; --expected) {
        v.draw_pass();
        EXPECT_EQ(height(3), expected);
        EXPECT_EQ(v.ch(BOTTOM - 1 - expected, 3), ' ');  // the old top erased
    }
    v.draw_pass();
    EXPECT_EQ(height(3), 0);
}

TEST_F(BarsTest, ColoursByHeightAndTheBarStopsAtTheTopOfTheWorkArea) {
    feed_dsp_constant(card(), now_index(), 2000, 169);
    bars().samples = 16;  // a sum of 15: 14 rows
    bars().range_start = 1;
    derive_bar_range(bars());
    enter();
    EXPECT_EQ(height(3), 14);
    EXPECT_EQ(v.attr(BOTTOM - 8, 3), 2);
    EXPECT_EQ(v.attr(BOTTOM - 9, 3), 14);
    EXPECT_EQ(v.attr(BOTTOM - 11, 3), 14);
    EXPECT_EQ(v.attr(BOTTOM - 12, 3), 4);
    EXPECT_EQ(v.attr(BOTTOM - 14, 3), 4);
    bars().samples = 60;
    v.draw_pass();
    EXPECT_EQ(height(3), 16);  // the sum is cut to the 17 work rows, less the decay
    EXPECT_EQ(v.ch(4, 3), ' ');
}

TEST_F(BarsTest, ALoudToneRaisesBarsThatMoveWithTheSound) {
    feed_tone(card(), v.rig.clock.now(), 1.2, 1000, 28000);
    bars().samples = 441;
    enter();
    int raised = 0;
    for (int f = bars().range_start; f <= bars().range_end; ++f) {
        const int column = (f - bars().range_start) * bars().bar_width + 3;
        const int h = height(column);
        raised += h > 0;
        for (int t = 1; t <= h; ++t) {
            const int want = t <= 8 ? 2 : t <= 11 ? 14 : 4;
            EXPECT_EQ(v.attr(BOTTOM - t, column), want) << f << " " << t;
        }
    }
    EXPECT_GE(raised, 5);
    // The next frames read on: without sound the bars fall away.
    card().cut(0, v.rig.clock.now());
    for (int k = 0; k < 20; ++k) v.draw_pass();
    for (int row = 4; row < BOTTOM; ++row) EXPECT_EQ(v.cells(row, 1, 80), std::string(80, ' ')) << row;
}

TEST_F(BarsTest, TheParameterLine) {
    bars().samples = 441;
    bars().show_params = true;
    enter();
    EXPECT_EQ(v.cells(4, 1, 48), "Samples= 441 , BarWidth= 3 , Bar Range= 6 to 24 ");
}

TEST_F(BarsTest, ParameterKeysInTheBarView) {
    v.player().display_mode = MODE_FREQ_BARS;
    bars().samples = 30;
    bar_speed_key(v.app(), 1);
    EXPECT_EQ(bars().samples, 55);
    bar_speed_key(v.app(), -1);
    bar_speed_key(v.app(), -1);
    EXPECT_EQ(bars().samples, 10);
    v.player().redraw = false;
    bar_range_key(v.app(), -1);
    EXPECT_EQ(bars().range_start, 5);
    EXPECT_EQ(bars().range_end, 23);
    EXPECT_TRUE(v.player().redraw);
    bars().range_start = 200;
    bar_range_key(v.app(), 1);
    EXPECT_EQ(bars().range_start, 200);
    bars().range_start = 1;
    bar_range_key(v.app(), -1);
    EXPECT_EQ(bars().range_start, 1);
    bar_width_up_key(v.app());
    EXPECT_EQ(bars().bar_width, 5);
    EXPECT_EQ(bars().range_end, 1 + 71 / 5);
    bars().bar_width = 15;
    bar_width_up_key(v.app());
    EXPECT_EQ(bars().bar_width, 15);
    bars().bar_width = 2;
    bar_width_down_key(v.app());
    EXPECT_EQ(bars().bar_width, 2);
    EXPECT_EQ(bars().range_end, 1 + 37);
    EXPECT_FALSE(bars().scope_sync);
}

TEST_F(BarsTest, TheSameKeysInTheScope) {
    v.player().display_mode = MODE_SCOPE;
    bars().samples = 100;
    bars().scope_delay = 3;
    bar_speed_key(v.app(), 1);
    EXPECT_EQ(bars().scope_delay, 8);
    bar_speed_key(v.app(), -1);
    bar_speed_key(v.app(), -1);
    EXPECT_EQ(bars().scope_delay, 0);
    EXPECT_EQ(bars().samples, 100);
    bar_width_up_key(v.app());
    EXPECT_TRUE(bars().scope_sync);
    EXPECT_EQ(bars().bar_width, 4);
    bar_width_up_key(v.app());
    EXPECT_FALSE(bars().scope_sync);
    bars().scope_delay = 40;
    bar_width_down_key(v.app());
    EXPECT_EQ(bars().scope_delay, 0);
    EXPECT_EQ(bars().bar_width, 4);
    bar_range_key(v.app(), 1);
    EXPECT_EQ(bars().range_start, 7);
}

TEST_F(BarsTest, InsertTogglesTheParameterLineAndClearsTheWorkArea) {
    enter();
    v.mark(10, 10);
    toggle_bar_params(v.app());
    EXPECT_TRUE(bars().show_params);
    EXPECT_EQ(v.ch(10, 10), ' ');
    toggle_bar_params(v.app());
    EXPECT_FALSE(bars().show_params);
}
