#include "core/track_bounds.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "support/test_rig.hpp"
#include "tui/input.hpp"
#include "views/track_list_view.hpp"

namespace {
// Track 1 starts 3:22 after 00:02:00, as on a disc with hidden audio before it: the last track
// runs 4:43 to the lead-out, while the disc counts 10:45 (48225 frames) from track 1.
const char* const HIDDEN_TRACK_ONE = "03:24:00\n06:24:00\n09:24:00\nleadout 14:07:00\n";
constexpr int32_t TRACK_3 = 42150, LEAD_OUT = 63375;

struct HiddenTrackOneTest : ::testing::Test {
    TestRig rig{"{dir}/hidden.disc"};
    void SetUp() override {
        rig.write_file("hidden.disc", HIDDEN_TRACK_ONE);
        rig.start();
        rig.pass();
    }
    App& app() { return *rig.app; }
};
}  // namespace

TEST_F(HiddenTrackOneTest, TheLastTrackEndsAtTheLeadOut) {
    EXPECT_EQ(app().disc.idnum, "048225");  // counted from track 1, as ever
    EXPECT_EQ(disc_end(app()), LEAD_OUT);
    EXPECT_EQ(track_end_frame(app(), 3), LEAD_OUT);
    EXPECT_EQ(track_end_frame(app(), 2), TRACK_3);
    app().player.current_track = 3;
    update_track_bounds(app());
    EXPECT_EQ(app().player.track_end, LEAD_OUT);
    EXPECT_EQ(app().player.track_length, LEAD_OUT - TRACK_3);
}

TEST_F(HiddenTrackOneTest, TheTrackListShowsTheLastTracksWholeLength) {
    const std::pair<int16_t, std::string> cases[] = {{1, " 03:00"}, {3, " 04:43"}};
    for (const auto& [track, want] : cases) EXPECT_EQ(track_time_text(app(), track), want) << track;
    app().player.time_display = 4;  // time left on the disc from the track's start
    EXPECT_EQ(track_time_text(app(), 3), " 04:43");
}

TEST_F(HiddenTrackOneTest, SearchesPlayOnToTheLeadOut) {
    PlayerState& p = app().player;
    for (const char* digit : {"0", "3"}) rig.input.keys.push_back(digit);
    rig.pass(3);
    rig.clock.advance(20);
    rig.pass();
    rig.input.keys.push_back(extended_key(SCAN_LEFT));  // a search restarts the play to the disc's end
    rig.pass(2);
    rig.clock.advance(200);  // past where the disc would end if it ended 3:22 early
    rig.pass(2);
    EXPECT_TRUE(p.position.status & CD_STATUS_PLAYING);
    EXPECT_EQ(p.position.track, 3);
    rig.input.keys.push_back(extended_key(SCAN_END));  // ten seconds before the track's real end
    rig.pass(2);
    EXPECT_EQ(p.position.track, 3);
    EXPECT_GE(p.position.disc_frames, LEAD_OUT - 10 * 75);
}

TEST_F(HiddenTrackOneTest, ABRepeatRunsToTheLeadOut) {
    PlayerState& p = app().player;
    for (const char* digit : {"0", "3"}) rig.input.keys.push_back(digit);
    rig.pass(3);
    rig.input.keys.push_back("A");
    rig.pass();
    EXPECT_EQ(p.a_frame, TRACK_3);
    rig.clock.advance(1);  // B a second on: a loop of no length is refused
    rig.pass();
    rig.input.keys.push_back("B");
    rig.pass();
    EXPECT_EQ(p.a_length, LEAD_OUT - TRACK_3);
}
