#include "e2e/screen_harness.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {
std::string screen_environment(const TmuxHarness& t) {
    return "env TERM=xterm-256color LANG=C.UTF-8 SCREENDIR=" + shell_quote(t.work_dir + "/screen");
}
}  // namespace

ScreenHarness::ScreenHarness() {
    session = "tunedek-" + std::filesystem::path(tmux.work_dir).filename().string();
    std::filesystem::create_directories(tmux.work_dir + "/screen");
    ::chmod((tmux.work_dir + "/screen").c_str(), 0700);
    // Inside screen the player sees screen's own TERM and STY.
    tmux.env.erase("TERM");
}

ScreenHarness::~ScreenHarness() {
    std::system((screen_environment(tmux) + " screen -S " + shell_quote(session) + " -X quit >/dev/null 2>&1").c_str());
}

void ScreenHarness::start(const std::vector<std::string>& args) {
    const std::string rc = tmux.write_file("screenrc", "startup_message off\n");
    tmux.start_script(screen_environment(tmux) + " screen -c " + shell_quote(rc) + " -S " + shell_quote(session) +
                      " sh -c " + shell_quote(tmux.player_command(args) + "; echo " + SHELL_OUTPUT + "; sleep 600"));
}
