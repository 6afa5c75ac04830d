#include "player/tape_dub_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/playlist.hpp"
#include "support/clocked_input.hpp"

namespace {
std::vector<int16_t> steps_of(const PlayList& list) {
    std::vector<int16_t> steps;
    for (int i = 1; i <= list.step_count; ++i) steps.push_back(list.steps[static_cast<size_t>(i)]);
    return steps;
}
}  // namespace

namespace {
// Tracks of 20, 20 and 10 minutes.
const char* const FIFTY_MINUTES = "00:02:00\n20:02:00\n40:02:00\nleadout 50:02:00\n";

struct TapeDubTest : ::testing::Test {
    DialogRig d{"{dir}/fifty.disc"};
    std::string prompt_row;
    void SetUp() override {
        d.rig.write_file("fifty.disc", FIFTY_MINUTES);
        d.start();
        d.input.on_wait = [this] { prompt_row = d.row(app().layout.work_top + 9); };
    }
    App& app() { return *d.app; }
    void answer(const std::vector<std::string>& keys) {
        d.input.keys.push_back("");
        for (const auto& key : keys) d.input.keys.push_back(key);
        tape_dub(app());
    }
};
}  // namespace

TEST_F(TapeDubTest, FortyFiveMinuteSidesPutAPauseBeforeTheThirdTrack) {
    answer({"4", "5", "\r"});
    EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{1, 2, 0, 3}));
    EXPECT_FALSE(app().playlist.programmed);
    EXPECT_EQ(app().playlist.marker, 5);
    EXPECT_EQ(prompt_row.substr(0, 45), " Enter tape length for ONE side (minutes):   ");
    EXPECT_NE(d.row(app().layout.work_top + 7).find("This inserts appropriate PAUSES"), std::string::npos);
    EXPECT_EQ(app().player.shown_track, -1);
}

TEST_F(TapeDubTest, NoAnswerZeroOrEscLeavesThePlayListAlone) {
    app().playlist.steps[1] = 3;
    app().playlist.step_count = 1;
    const std::vector<std::string> answers[] = {{"\r"}, {"0", "\r"}, {"4", "5", "\x1b"}, {"-", "5", "\r"}, {" ", "\r"}};
    for (const auto& keys : answers) {
        answer(keys);
        EXPECT_EQ(steps_of(app().playlist), (std::vector<int16_t>{3})) << keys[0];
    }
}
