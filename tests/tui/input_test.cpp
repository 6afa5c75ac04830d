#include "tui/input.hpp"

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "support/test_rig.hpp"

namespace {
// Keys that arrive only after the reader has waited a number of times, so a reader that polls
// without waiting never gets them.
class LateInput final : public InputDevice {
public:
    std::string key;
    int waits_before_key = 3;
    int waits = 0;
    int polls = 0;
    bool wait_input(double) override { return ++waits >= waits_before_key; }
    std::string poll_key() override {
        ++polls;
        if (waits < waits_before_key || key.empty()) return "";
        std::string out = key;
        key.clear();
        return out;
    }
    uint8_t shift_flags() override { return 0; }
    bool mouse_present() override { return false; }
    MouseState mouse() override { return {}; }
    void show_mouse(bool) override {}
};

struct InputTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.input.has_mouse = true;
        rig.start();
    }
    App& app() { return *rig.app; }
    void keys(std::initializer_list<std::string> list) {
        for (const auto& k : list) rig.input.keys.push_back(k);
    }
};
}  // namespace

TEST_F(InputTest, PollKeyHandsOutWholeKeysAndNothingWhenNoneWaits) {
    keys({"a", extended_key(SCAN_F1)});
    EXPECT_EQ(poll_key(app()), "a");
    EXPECT_EQ(poll_key(app()), std::string("\0;", 2));
    EXPECT_EQ(poll_key(app()), "");
}

TEST_F(InputTest, WaitKeyGivesAnExtendedKeyAsTwoCharactersNulFirst) {
    keys({extended_key(SCAN_UP), "x"});
    EXPECT_EQ(wait_key(app()), '\0');
    EXPECT_EQ(wait_key(app()), static_cast<char>(SCAN_UP));
    EXPECT_EQ(wait_key(app()), 'x');
}

TEST_F(InputTest, AScanCodeLeftHalfReadIsNotPolledAsACharacter) {
    // F10's scan code 68 is "D": read alone it would start the display-mode timer.
    keys({extended_key(SCAN_F10), "p"});
    EXPECT_EQ(wait_key(app()), '\0');
    EXPECT_EQ(poll_key(app()), "p");
    EXPECT_EQ(poll_key(app()), "");
}

TEST_F(InputTest, WaitForKeyInSkipsOtherKeysAndUpperCases) {
    // F9 (67 = "C") and F7 (65 = "A") must not pass for Cancel and Abort.
    keys({"x", extended_key(67), extended_key(65), "1", "r", "c"});
    EXPECT_EQ(wait_for_key_in(app(), "RCA"), 'R');
    EXPECT_EQ(wait_for_key_in(app(), "rca"), 'C');
    EXPECT_TRUE(rig.input.keys.empty());
}

TEST_F(InputTest, WaitForKeyInMatchesNulOnlyWhenAskedFor) {
    keys({extended_key(SCAN_HOME)});
    EXPECT_EQ(wait_for_key_in(app(), std::string_view("Q\0", 2)), '\0');
    EXPECT_EQ(wait_key(app()), static_cast<char>(SCAN_HOME));
}

TEST_F(InputTest, WaitingForAKeyWaitsOnTheDeviceAndKeepsThePanelMoving) {
    LateInput late;
    late.key = "k";
    App waiting(Devices{*rig.drives, rig.display, late, rig.joystick, rig.clock, rig.commands});
    waiting.screen = app().screen;
    waiting.layout = app().layout;
    waiting.player = app().player;
    waiting.disc = app().disc;
    waiting.font = app().font;
    waiting.messages = app().messages;
    waiting.settings = app().settings;
    const int presents = rig.display.presents;
    EXPECT_EQ(wait_key(waiting), 'k');
    EXPECT_EQ(late.waits, 3);
    EXPECT_LE(late.polls, late.waits + 1);  // one look per wait, not a spin
    EXPECT_GE(rig.display.presents - presents, 3);
}

TEST_F(InputTest, ShiftFlagsComeFromTheKeyboard) {
    rig.input.shift = SHIFT_LEFT | SHIFT_ALT;
    EXPECT_EQ(keyboard_shift_flags(app()), SHIFT_LEFT | SHIFT_ALT);
}

TEST_F(InputTest, MouseStatusIsTheDeviceStateOnlyWithAMouse) {
    rig.input.mouse_state = {7, 33, MOUSE_LEFT};
    const MouseState m = mouse_status(app());
    EXPECT_EQ(m.row, 7);
    EXPECT_EQ(m.column, 33);
    EXPECT_EQ(m.buttons, MOUSE_LEFT);
    EXPECT_TRUE(mouse_reset(app()));
    app().player.mouse_present = false;
    EXPECT_EQ(mouse_status(app()).buttons, 0);
    EXPECT_EQ(mouse_status(app()).row, 0);
}

TEST_F(InputTest, WaitMouseReleaseReadsUntilNoButtonIsHeldAndDoesNotSpin) {
    rig.input.mouse_readings = {{3, 33, MOUSE_LEFT}, {3, 33, MOUSE_LEFT | MOUSE_RIGHT}, {3, 33, MOUSE_RIGHT}};
    rig.input.mouse_state = {3, 33, 0};
    const double before = rig.clock.now();
    wait_mouse_release(app());
    EXPECT_TRUE(rig.input.mouse_readings.empty());
    EXPECT_GE(rig.clock.now() - before, 3 * 0.02 - 1e-9);  // it paused between readings
}

TEST_F(InputTest, WaitMouseReleaseReturnsAtOnceWhenNothingIsHeld) {
    rig.input.mouse_readings = {{3, 33, 0}, {3, 33, MOUSE_LEFT}};
    const double before = rig.clock.now();
    wait_mouse_release(app());
    EXPECT_EQ(rig.input.mouse_readings.size(), 1u);
    EXPECT_EQ(rig.clock.now(), before);
}

TEST_F(InputTest, JoystickButtonsAreCollectedUntilAllAreReleased) {
    struct Case {
        std::initializer_list<uint8_t> readings;
        uint8_t want;
    };
    const Case cases[] = {
        {{0, JOY_A1}, 0},                           // nothing held: 0 at once, nothing more read
        {{JOY_B2, JOY_B2, 0}, JOY_B2},              // B2 alone gives 8
        {{JOY_A1, JOY_A1 | JOY_A2, JOY_A2, 0}, 5},  // A1, then adding A2, then letting go
        {{JOY_A1, JOY_B1, JOY_A2, JOY_B2, 0}, 15},  // one after the other while any is held
        {{0x30 | JOY_B1, 0x10}, JOY_B1},            // bits beyond the four buttons are ignored
    };
    for (const Case& c : cases) {
        rig.joystick.readings = c.readings;
        rig.joystick.held = 0;
        const double before = rig.clock.now();
        EXPECT_EQ(read_joystick_buttons(app()), c.want);
        if (c.want == 0) {
            EXPECT_EQ(rig.joystick.readings.size(), 1u);
            EXPECT_EQ(rig.clock.now(), before);
        } else {
            EXPECT_TRUE(rig.joystick.readings.empty());
            EXPECT_GT(rig.clock.now(), before);  // waited between samples
        }
    }
}
