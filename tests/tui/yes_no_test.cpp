#include "tui/yes_no.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/transport.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"

namespace {
struct YesNoTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    std::vector<int32_t> frames_seen;

    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        d.input.on_wait = [this] { frames_seen.push_back(app().player.position.disc_frames); };
    }
    App& app() { return *d.app; }
    int16_t below() const { return static_cast<int16_t>(d.app->layout.work_top + d.app->layout.work_rows); }
    void keys(const std::vector<std::string>& typed) {
        for (const auto& key : typed) d.input.keys.push_back(key);
    }
    void use_mouse() {
        d.input.has_mouse = true;
        app().player.mouse_present = true;
    }
    MouseState held(int16_t buttons) { return {10, 10, buttons}; }
};
}  // namespace

TEST_F(YesNoTest, YNAndEscAnswerAndOtherKeysAreIgnored) {
    const std::pair<std::vector<std::string>, char> cases[] = {
        {{"y"}, 'Y'},
        {{"Y"}, 'Y'},
        {{"n"}, 'N'},
        {{"\x1b"}, 27},
        {{"x", "", extended_key(SCAN_UP), "\r", " ", "y"}, 'Y'},
    };
    for (const auto& [typed, want] : cases) {
        keys(typed);
        EXPECT_EQ(ask_yes_no(app()), want) << typed.back();
        EXPECT_TRUE(d.input.keys.empty());
    }
}

TEST_F(YesNoTest, TheAnswerLinesStandAboveTheBottomOfTheWorkArea) {
    keys({"n"});
    ask_yes_no(app());
    EXPECT_EQ(d.row(below() - 3).substr(0, 20), " Press: Y for Yes   ");
    EXPECT_EQ(d.row(below() - 2).substr(0, 20), "        N for No    ");
    EXPECT_EQ(screen_cell(app().screen, below() - 3, 9).attr & 0x0F, 14) << "the answer keys are yellow";
}

TEST_F(YesNoTest, WithAMouseTheButtonsAnswerTooAndTheDialogWaitsForTheirRelease) {
    use_mouse();
    keys({"n"});
    ask_yes_no(app());
    EXPECT_NE(d.row(below() - 3).find("Press: Y for Yes (or click RIGHT button)"), std::string::npos);
    EXPECT_NE(d.row(below() - 2).find("N for No  (or click LEFT button)"), std::string::npos);

    const std::pair<int16_t, char> cases[] = {{MOUSE_LEFT, 'N'}, {MOUSE_RIGHT, 'Y'}, {MOUSE_LEFT | MOUSE_RIGHT, 'N'}};
    for (const auto& [buttons, want] : cases) {
        // Nothing, then the button, held for two more readings, then released.
        d.input.mouse_readings = {held(0), held(buttons), held(buttons), held(buttons), held(0)};
        keys({"", "", "", ""});
        EXPECT_EQ(ask_yes_no(app()), want) << buttons;
        EXPECT_TRUE(d.input.mouse_readings.empty()) << "returns once the buttons are up";
    }
}

TEST_F(YesNoTest, ThePanelKeepsMovingWhileTheQuestionWaitsWithoutSpinning) {
    app().player.current_track = 1;
    play_current(app());
    keys({"", "", "", "", "n"});
    EXPECT_EQ(ask_yes_no(app()), 'N');
    ASSERT_EQ(frames_seen.size(), 4u);
    EXPECT_EQ(d.input.waits, 4);
    // The status is read on every pass of the question.
    for (size_t k = 1; k < frames_seen.size(); ++k) EXPECT_GT(frames_seen[k], frames_seen[k - 1]) << k;
}
