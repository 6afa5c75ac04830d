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

TEST(TapeDubDialog, SaysHowManyTracksDidNotFit) {
    // 60 tracks of a minute and a half on sides of one: each track needs a pause of its own.
    std::string disc;
    const auto msf = [](int seconds) {
        const int m = seconds / 60, s = seconds % 60;
        return std::to_string(m) + ":" + (s < 10 ? "0" : "") + std::to_string(s) + ":00";
    };
    for (int k = 0; k < 60; ++k) disc += msf(2 + k * 90) + "\n";
    disc += "leadout " + msf(2 + 60 * 90) + "\n";
    DialogRig d{"{dir}/sixty.disc"};
    d.rig.write_file("sixty.disc", disc);
    d.start();
    App& app = *d.app;
    std::string shown;
    d.input.keys.push_back("");
    for (const char* key : {"1", "\r"}) d.input.keys.push_back(key);
    d.input.on_wait = [&] {
        if (d.input.keys.empty() && shown.empty()) {
            shown = d.row(app.layout.work_top + 11);
            d.input.keys.push_back(" ");  // the key that closes the message
        }
    };
    tape_dub(app);
    EXPECT_EQ(app.playlist.step_count, 100);
    EXPECT_NE(shown.find("10 tracks do not fit: the PlayList holds 100 steps."), std::string::npos) << shown;
    EXPECT_TRUE(d.input.keys.empty());
}
