#include "views/scope_view.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/screen/text_screen.hpp"
#include "support/sound_fixtures.hpp"
#include "support/view_fixtures.hpp"
#include "views/frequency_bars_view.hpp"

namespace {
constexpr uint8_t LOWER = 220, UPPER = 223;

struct ScopeTest : ::testing::Test {
    ViewRig v;
    BarParams& bars() { return v.app().bars; }
    SoundCard& card() { return v.rig.sound.card(); }
    int64_t now_index() { return dsp_sample_index(v.rig.clock.now()); }
    void enter() {
        v.player().display_mode = MODE_SCOPE;
        v.draw_pass();
    }
    // The row of the point in `column`, or 0.
    int point_row(int column) {
        for (int row = 4; row <= 20; ++row)
            if (v.ch(row, column) != ' ') return row;
        return 0;
    }
};
}  // namespace

TEST_F(ScopeTest, SilenceIsALineAcrossTheMiddle) {
    enter();
    EXPECT_EQ(v.cells(12, 1, 80), std::string(80, static_cast<char>(LOWER)));
    EXPECT_EQ(v.attr(12, 40), 3);
    for (int row = 4; row <= 20; ++row) {
        if (row == 12) continue;
        EXPECT_EQ(v.cells(row, 1, 80), std::string(80, ' ')) << row;
    }
}

TEST_F(ScopeTest, MapsTheSampleRangeOntoHalfRowsAndMovesEachPoint) {
    // 17 work rows: 32 half rows, eight sample values each.
    feed_dsp_bytes(card(), now_index(), {0, 255, 8, 127, 24});
    bars().scope_delay = 0;
    enter();
    EXPECT_EQ(v.ch(4, 1), LOWER);   // 0: the top
    EXPECT_EQ(v.ch(20, 2), LOWER);  // 255: the last work row
    EXPECT_EQ(v.ch(5, 3), UPPER);   // 8: half row 1
    EXPECT_EQ(v.ch(12, 4), LOWER);  // 127: half row 16
    EXPECT_EQ(v.ch(6, 5), UPPER);   // 24: half row 3
    card().cut(0, v.rig.clock.now());
    v.draw_pass();
    for (int x = 1; x <= 5; ++x) EXPECT_EQ(point_row(x), 12) << x;
}

TEST_F(ScopeTest, TheDelaySpreadsTheSamples) {
    std::vector<uint8_t> ramp(400);
    for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<uint8_t>(k < 256 ? k : 255);
    feed_dsp_bytes(card(), now_index(), ramp);
    bars().scope_delay = 0;
    enter();
    EXPECT_EQ(point_row(41), 7);  // sample 40
    EXPECT_EQ(v.ch(7, 41), UPPER);
    v.rig.clock.advance(1.0);  // a new pass far on: the reader starts over
    feed_dsp_bytes(card(), now_index(), ramp);
    bars().scope_delay = IDLE_LOOPS_PER_SAMPLE - 1;  // one sample's time between two points
    v.draw_pass();
    EXPECT_EQ(point_row(41), 9);  // sample 80
    EXPECT_EQ(v.ch(9, 41), LOWER);
}

TEST_F(ScopeTest, ALoudToneFillsManyRows) {
    feed_tone(card(), v.rig.clock.now(), 1.0, 440, 30000);
    bars().scope_delay = 441;
    enter();
    std::set<int> rows;
    for (int x = 1; x <= 80; ++x) rows.insert(point_row(x));
    EXPECT_FALSE(rows.count(0));
    EXPECT_GE(rows.size(), 10u);
    EXPECT_LE(*rows.begin(), 6);
    EXPECT_GE(*rows.rbegin(), 18);
}

TEST_F(ScopeTest, SyncDrawsOnlyOnTheFirstFramesOfEachFifteen) {
    bars().scope_sync = true;
    v.player().position.track_frame = 5;
    enter();
    EXPECT_EQ(v.cells(12, 1, 80), std::string(80, ' '));
    v.player().position.track_frame = 17;
    v.draw_pass();
    EXPECT_EQ(v.ch(12, 1), LOWER);
}

TEST_F(ScopeTest, TheParameterLine) {
    bars().scope_delay = 441;
    bars().show_params = true;
    enter();  // the first frame's erasing blanks the top row, where every point was
    v.draw_pass();
    EXPECT_EQ(v.cells(4, 1, 11), "Delay= 441 ");
}
