// Keypad Enter, a lone Esc and the way out, in tmux and in GNU screen.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/screen_harness.hpp"
#include "e2e/tmux_harness.hpp"

namespace {
const std::string QUESTION = "Press: Y for Yes";

void start_on_twelve_tracks(TmuxHarness& t) {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    t.start();
}

void start_on_twelve_tracks(ScreenHarness& s) {
    s.tmux.env["TUNEDEK_CDROM"] = s.tmux.write_file("twelve.disc", twelve_track_disc());
    s.start();
}

void keypad_enter_plays(TmuxHarness& t) {
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("KPEnter");
    EXPECT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
}

void esc_leaves_the_question_and_esc_then_x_is_no_alt_x(TmuxHarness& t) {
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("q", true);
    ASSERT_TRUE(t.wait_for(QUESTION)) << t.capture();
    t.send_keys("Escape");
    EXPECT_TRUE(t.wait_gone(QUESTION, 5)) << "a lone Esc leaves the question\n" << t.capture();
    const std::string track_number = t.cells(22, 7, 13);
    t.send_keys("x", true);
    EXPECT_TRUE(t.wait_cells_change(22, 7, 13, track_number)) << "x ejects\n" << t.capture();
    EXPECT_EQ(t.wait_exit(1), -1) << "Esc and then x must not quit as Alt-X would";
}

// What the terminal shows once the player has ended: nothing of the player may stay, only
// what the shell says (`shell_says`) after it.
void nothing_is_left_on_the_screen(TmuxHarness& t, const std::string& shell_says = "") {
    std::istringstream lines(t.capture());
    for (std::string line; std::getline(lines, line);) {
        if (!shell_says.empty() && line == shell_says) continue;
        EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "left behind: " << line;
    }
}

// The player in the terminal: the child of the shell that runs it there.
int player_pid(int pid) {
    const std::string binary = std::filesystem::canonical(TUNEDEK_BINARY).string();
    for (int depth = 0; depth < 4 && pid > 0; ++depth) {
        std::error_code ignored;
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).string() == binary)
            return pid;
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        int child = 0;
        pid = children >> child ? child : 0;
    }
    return 0;
}
}  // namespace

TEST(TerminalsEndToEnd, KeypadEnterPlaysInTmux) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    keypad_enter_plays(t);
}

TEST(TerminalsEndToEnd, KeypadEnterPlaysInGnuScreen) {
    ScreenHarness s;
    start_on_twelve_tracks(s);
    keypad_enter_plays(s.tmux);
}

TEST(TerminalsEndToEnd, EscAloneLeavesTheQuestionInTmux) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    esc_leaves_the_question_and_esc_then_x_is_no_alt_x(t);
}

TEST(TerminalsEndToEnd, EscAloneLeavesTheQuestionInGnuScreen) {
    ScreenHarness s;
    start_on_twelve_tracks(s);
    esc_leaves_the_question_and_esc_then_x_is_no_alt_x(s.tmux);
}

TEST(TerminalsEndToEnd, QuitLeavesNothingOnGnuScreensScreen) {
    // Screen's default is altscreen off: the player's own screen would stay behind, and the
    // shell's next words would start where the player left the cursor.
    ScreenHarness s;
    start_on_twelve_tracks(s);
    ASSERT_TRUE(s.tmux.wait_for("STOPPED")) << s.tmux.capture();
    s.tmux.send_keys("q", true);
    ASSERT_TRUE(s.tmux.wait_for(QUESTION)) << s.tmux.capture();
    s.tmux.send_keys("y", true);
    ASSERT_EQ(s.tmux.wait_exit(), 0) << s.tmux.capture();
    ASSERT_TRUE(s.tmux.wait_for(SHELL_OUTPUT)) << s.tmux.capture();
    EXPECT_EQ(s.tmux.row(1), SHELL_OUTPUT) << s.tmux.capture();
    nothing_is_left_on_the_screen(s.tmux, SHELL_OUTPUT);
}

TEST(TerminalsEndToEnd, TerminationLeavesNothingInTmuxWithoutTheAlternateScreen) {
    TmuxHarness t;
    t.config_file = t.write_file("tmux.conf", "set -gw alternate-screen off\n");
    start_on_twelve_tracks(t);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    const int pid = player_pid(t.pane_pid());
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    EXPECT_NE(t.wait_exit(), -1) << t.capture();
    nothing_is_left_on_the_screen(t, "Terminated");
    EXPECT_EQ(t.tmux_format("#{cursor_flag}"), "1");
    EXPECT_EQ(t.tmux_format("#{keypad_flag}"), "0");
    EXPECT_EQ(t.tmux_format("#{mouse_any_flag}"), "0");
}

// tmux in a default xterm: Alt sets the letter's eighth bit, and tmux passes on the accented
// letter. Alone it is Alt with the letter; typed into a field it stays the letter.
TEST(TerminalsEndToEnd, EightBitMetaLettersAreAltKeysOutsideTheFieldAndLettersInIt) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("\u00e3", true);  // Alt-C: the calculator
    ASSERT_TRUE(t.wait_for("ESC when done!")) << t.capture();
    t.send_keys("Escape");
    ASSERT_TRUE(t.wait_gone("ESC when done!")) << t.capture();
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_for("M=Mode(CD Info)")) << t.capture();
    t.send_keys("e", true);
    ASSERT_TRUE(t.wait_for("ESC=Exit")) << t.capture();
    t.send_keys("BSpace");
    for (const char* letter : {"\u00e9", "t", "\u00e9"}) {  // each arriving alone: é is Alt-I's byte
        t.send_keys(letter, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "\u00e9t\u00e9")) << t.capture();
    t.send_keys("Escape");
    ASSERT_TRUE(t.wait_gone("ESC=Exit")) << t.capture();
    t.send_keys("\u00f8", true);  // Alt-X
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}

// Alacritty's keypad Enter, and Ctrl-J everywhere, send a line feed.
TEST(TerminalsEndToEnd, ALineFeedPlaysAsEnterDoes) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    t.send_keys("C-j");
    EXPECT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
}

// Where the terminal keeps F10 (xfce4-terminal's menu), Ctrl-F10 and Alt-F10 arrive.
TEST(TerminalsEndToEnd, CtrlF10AndAltF10ShowTheAboutPage) {
    for (const char* key : {"C-F10", "M-F10"}) {
        TmuxHarness t;
        start_on_twelve_tracks(t);
        ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
        t.send_keys(key);
        EXPECT_TRUE(t.wait_for("Version: 1.30 - Dec 21/96")) << key << "\n" << t.capture();
    }
}

// kitty 0.26 and Alacritty show SGR 5 as steady text: a paused drive's PAUSED is shown and
// hidden by the player itself there, its glyphs drawn in the background's colour.
TEST(TerminalsEndToEnd, WhereTheTerminalDoesNotBlinkPausedBlinksByHand) {
    const std::pair<const char*, const char*> terminals[] = {{"KITTY_WINDOW_ID", "1"}, {"TERM", "alacritty"}};
    for (const auto& [name, value] : terminals) {
        TmuxHarness t;
        t.env[name] = value;
        start_on_twelve_tracks(t);
        ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
        t.send_keys("p", true);
        ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
        t.send_keys(" ", true);
        ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
        bool shown = false, hidden = false, sgr5 = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(shown && hidden) && std::chrono::steady_clock::now() < until) {
            const std::string capture = t.capture(true);
            sgr5 = sgr5 || capture.find("\x1b[5m") != std::string::npos || capture.find(";5m") != std::string::npos;
            const auto rows = parse_capture(capture);
            const std::string text = t.row(2);
            const size_t at = text.find("PAUSED");
            if (rows.size() >= 2 && at != std::string::npos && at < rows[1].size()) {
                const CapturedCell& p = rows[1][at];  // the row is ASCII up to there
                if (p.fg == p.bg) hidden = true;
                else shown = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        EXPECT_TRUE(shown && hidden) << name << "=" << value << " shown " << shown << " hidden " << hidden;
        EXPECT_FALSE(sgr5) << name << "=" << value;
    }
}

namespace {
// Running: there, and not a zombie waiting for a parent that has gone.
bool process_running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}
}  // namespace

TEST(TerminalGoneEndToEnd, APlayerStartedWithHangUpsIgnoredEndsWhenItsTerminalCloses) {
    TmuxHarness t;
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc());
    // As nohup starts it: SIGHUP ignored, and the program in the shell's place.
    std::string command = t.player_command({});
    command = command.substr(0, command.find("; echo $?"));
    command.replace(command.find("&& ") + 3, 0, "exec ");
    const std::string pid_file = t.work_dir + "/pid";
    t.start_script("trap '' HUP; echo $$ > " + shell_quote(pid_file) + "; " + command);
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
    const int pid = std::atoi(file_contents(pid_file).c_str());
    ASSERT_GT(pid, 0);
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    ASSERT_TRUE(process_running(pid));
    // The window goes: tmux closes the terminal under the player.
    std::system(("tmux -L " + t.socket + " kill-server >/dev/null 2>&1").c_str());
    bool running = true;
    for (int look = 0; look < 100 && running; ++look) {
        running = process_running(pid);
        if (running) ::usleep(50000);
    }
    EXPECT_FALSE(running) << "the player is still there after 5 s without its terminal";
    if (running) ::kill(pid, SIGKILL);
}
