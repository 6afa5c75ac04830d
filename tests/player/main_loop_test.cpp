#include "player/main_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clocked_input.hpp"

namespace {
struct QuitTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
    }
    App& app() { return *d.app; }
    int16_t below() const { return static_cast<int16_t>(d.app->layout.work_top + d.app->layout.work_rows); }
    void keys(const std::vector<std::string>& typed) {
        for (const auto& key : typed) d.input.keys.push_back(key);
    }
};
}  // namespace

TEST_F(QuitTest, QuitAsksAndEndsThePlayerOnlyOnYes) {
    keys({"n"});
    EXPECT_FALSE(ask_quit_dialog(app()));
    EXPECT_FALSE(app().player.quit);
    EXPECT_EQ(app().player.shown_mode, -1) << "the view is drawn again on the next pass";
    EXPECT_NE(d.row(below() - 3).find("Press: Y for Yes"), std::string::npos);
    keys({"\x1b"});
    EXPECT_FALSE(ask_quit_dialog(app()));
    EXPECT_FALSE(app().player.quit);
    keys({"y"});
    EXPECT_TRUE(ask_quit_dialog(app()));
    EXPECT_TRUE(app().player.quit);
}
