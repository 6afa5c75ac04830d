// The bash completion as an interactive bash uses it: Tab after the batch words and CONFIG:.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_harness.hpp"

namespace {
// An interactive bash of no settings of its own, in work_dir, with the completion loaded.
void start_bash(TmuxHarness& t) {
    t.write_file("settings/party.cfg", "INTRO = 9\r\n");
    t.write_file("settings/quiet.cfg", "INTRO = 5\r\n");
    t.start_script("cd '" + t.work_dir + "' && PS1='$ ' bash --norc --noprofile");
    ASSERT_TRUE(t.wait_for("$")) << t.capture();
    t.send_keys("source '" + std::string(TUNEDEK_SOURCE_DIR) + "/scripts/completion/tunedek.bash'", true);
    t.send_keys("Enter");
    t.send_keys("clear", true);
    t.send_keys("Enter");
}

// What the command line says after `typed`, a Tab and an X (which shows whether a blank came).
std::string completed(TmuxHarness& t, const std::string& typed, const std::string& want) {
    t.send_keys("C-u");
    t.send_keys("C-l");
    t.send_keys(typed, true);
    t.send_keys("Tab");
    t.send_keys("X", true);
    t.wait_for(want);
    return t.capture();
}
}  // namespace

TEST(CompletionEndToEnd, TabCompletesBatchWordsInTheirCaseAndConfigWithFileNames) {
    TmuxHarness t;
    start_bash(t);
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"tunedek PL", "$ tunedek PLAY:X"},  // a number follows the colon
        {"tunedek pl", "$ tunedek play:X"},
        {"tunedek tN", "$ tunedek TNUM X"},
        {"tunedek --ver", "$ tunedek --version X"},
        {"tunedek CONFIG:sett", "$ tunedek CONFIG:settings/X"},
        {"tunedek CONFIG:settings/q", "$ tunedek CONFIG:settings/quiet.cfg X"},
        {"tunedek config:settings/p", "$ tunedek config:settings/party.cfg X"},
        {"tunedek NEXT ST", "$ tunedek NEXT STOP X"},
    };
    for (const Case& c : cases) {
        const std::string screen = completed(t, c.typed, c.shown);
        EXPECT_NE(screen.find(std::string(c.shown) + "\n"), std::string::npos) << c.typed << "\n" << screen;
    }
}
