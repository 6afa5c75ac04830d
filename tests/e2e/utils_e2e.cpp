// The configuration screen, the timers, the help and about pages, the calculator and the
// calendar in a real terminal; and every key the Help page lists, doing what it says.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/version.hpp"
#include "e2e/tmux_harness.hpp"

namespace {
constexpr int PANEL = 21;  // the progress row of a 25-row screen

void start_on_twelve_tracks(TmuxHarness& t, const std::string& drives = "") {
    t.env["TUNEDEK_CDROM"] = t.write_file("twelve.disc", twelve_track_disc()) + drives;
    t.start();
    ASSERT_TRUE(t.wait_for("STOPPED")) << t.capture();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The percentage of the track played, from the panel's "Track( 23% of 04:17)".
int track_percent(TmuxHarness& t) {
    const std::string row = t.row(PANEL + 1);
    const size_t at = row.find("Track(");
    if (at == std::string::npos) return -1;
    return std::atoi(row.c_str() + at + 6);
}

bool wait_percent_at_least(TmuxHarness& t, int percent) {
    for (int k = 0; k < 100; ++k) {
        if (track_percent(t) >= percent) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The rows of a screen capture with its colours.
std::string coloured_row(TmuxHarness& t, int row_number) {
    std::istringstream lines(t.capture(true));
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r)
        if (r == row_number) return line;
    return "";
}

std::string today_mm_dd_yyyy() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &tm);
    return text;
}
}  // namespace

TEST(UtilsEndToEnd, F9DownRightWWritesTheChangeToTheSettingsFile) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("F9");
    ASSERT_TRUE(t.wait_for("CONFIGURATION")) << t.capture();
    ASSERT_TRUE(t.wait_row(7, "FULL  Full-screen mode on startup.................: NO ")) << t.capture();
    t.send_keys("Down");
    t.send_keys("Right");
    ASSERT_TRUE(t.wait_row(7, ": YES <> Yes/No")) << t.capture();
    t.send_keys("W", true);
    const std::string file = t.work_dir + "/config/tunedek/tunedek.cfg";
    for (int k = 0; k < 100 && !std::filesystem::exists(file); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string text = read_file(file);
    EXPECT_NE(text.find("FULL = 1 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MODE = 1 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("JOY =p- + s mf     v\r\n"), std::string::npos) << text;
}

TEST(UtilsEndToEnd, ACountdownOfMinusThreeShowsItsMessageThreeSecondsLater) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("Z", true);
    ASSERT_TRUE(t.wait_for("Enter event Time(HH:MM:SS) or Countdown(-SS):")) << t.capture();
    t.send_keys("BSpace");
    // One at a time: tmux would read "-3" as an option of its own.
    t.send_keys("-", true);
    t.send_keys("3", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_for("Message?")) << t.capture();
    t.send_keys("TEA", true);
    t.send_keys("Enter");
    t.send_keys("Enter");
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(PANEL + 4, "M=Mode(Timer  )")) << t.capture();
    const auto set = std::chrono::steady_clock::now();
    // "TEA" in the large font: the T's top bar, then the E's.
    ASSERT_TRUE(t.wait_row(5, "\u2580\u2580\u2588\u2580\u2580 \u2588\u2580\u2580\u2580\u2580", 15)) << t.capture();
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - set).count();
    EXPECT_GE(after, 1.5);  // not before its time (whole seconds: two to three of them)
    EXPECT_TRUE(t.wait_gone("\u2580\u2580\u2588\u2580\u2580 \u2588\u2580\u2580\u2580\u2580")) << t.capture();
}

TEST(UtilsEndToEnd, AltCSixTimesSevenShowsFortyTwoLarge) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("M-c");
    ASSERT_TRUE(t.wait_for("Enter Num, Opr (+-*/=), SPACE=\u00b1, BKSPC=Erase Digit. ESC when done!")) << t.capture();
    t.send_keys("6*7=", true);
    // " 42" in the built-in large font, from column 1 of row 12.
    const char* const rows[] = {"     \u2584\u2588  \u2584\u2580\u2580\u2580\u2584",
                                "   \u2584\u2580 \u2588     \u2584\u2580",
                                "   \u2580\u2580\u2580\u2588\u2580  \u2584\u2580",
                                "      \u2580  \u2580\u2580\u2580\u2580\u2580"};
    ASSERT_TRUE(t.wait_row(12, rows[0])) << t.capture();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.row(12 + k).rfind(rows[k], 0), 0u) << k << "\n" << t.capture();
    t.send_keys("Escape");
    EXPECT_TRUE(t.wait_gone("ESC when done!")) << t.capture();
    EXPECT_TRUE(t.wait_row(5, "1    2    3")) << t.capture();
}

TEST(UtilsEndToEnd, AltDShowsThisMonthWithTodayBright) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    const std::string date = today_mm_dd_yyyy();
    t.send_keys("M-d");
    ASSERT_TRUE(t.wait_for("Su Mo Tu We Th Fr Sa")) << t.capture();
    if (today_mm_dd_yyyy() != date) GTEST_SKIP() << "the day changed during the test";
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = std::stoi(date.substr(0, 2)), day = std::stoi(date.substr(3, 2));
    const std::string year = date.substr(6);
    EXPECT_EQ(t.row(10), " " + year + "    " + months[month - 1] + ".    " + year) << t.capture();
    // Today's cell in bright white (SGR 97), the other days in light grey.
    const std::string number = (day < 10 ? " " : "") + std::to_string(day);
    bool bright = false;
    for (int r = 13; r <= 18; ++r) {
        const std::string line = coloured_row(t, r);
        bright = bright || line.find("\x1b[97m" + number) != std::string::npos ||
                 line.find("\x1b[97m" + std::to_string(day)) != std::string::npos;
    }
    EXPECT_TRUE(bright) << t.capture(true);
    t.send_keys("Up");
    EXPECT_TRUE(t.wait_row(10, months[(month + 10) % 12])) << t.capture();
}

TEST(UtilsEndToEnd, HShowsTheHelpPageAndTheIdnumAndF10TheAboutPage) {
    TmuxHarness t;
    start_on_twelve_tracks(t, ";empty");
    t.send_keys("H", true);
    ASSERT_TRUE(t.wait_for("(Press F10 for Info or H to exit Help)")) << t.capture();
    EXPECT_TRUE(t.wait_row(11, "This CD's IDNUM: " + idnum_of(twelve_track_disc()))) << t.capture();
    EXPECT_TRUE(t.wait_row(10, "Drives: D E")) << t.capture();
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(Help   )")) << t.capture();
    t.send_keys("F10");
    ASSERT_TRUE(t.wait_for("Version: " TUNEDEK_VERSION " - Dec 21/96")) << t.capture();
    EXPECT_TRUE(t.wait_for("** Press function key for another mode, or H for Help **")) << t.capture();
    t.send_keys("H", true);
    ASSERT_TRUE(t.wait_for("(Press F10 for Info or H to exit Help)")) << t.capture();
    t.send_keys("H", true);
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(About  )")) << t.capture();
}

TEST(UtilsEndToEnd, UShowsTheUtilityKeysAndOTheTimer) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("U", true);
    ASSERT_TRUE(t.wait_row(20, "Z .....Set Event")) << t.capture();
    EXPECT_TRUE(t.wait_row(4, "CD Frame Accuracy:")) << t.capture();
    t.send_keys("Y", true);
    t.send_keys("O", true);
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(Timer  )")) << t.capture();
    // The stopwatch's large digits move on.
    ASSERT_TRUE(t.wait_for("\u2584\u2580\u2580\u2580\u2584")) << t.capture();
    const std::string first = t.cells(6, 52, 28);
    EXPECT_TRUE(t.wait_cells_change(6, 52, 28, first, 5)) << t.capture();
}

TEST(UtilsEndToEnd, DSetsTheModeTimerAndAltBTheBlanker) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("D", true);
    ASSERT_TRUE(t.wait_for("Elapsed time (Seconds, 0=Disable):")) << t.capture();
    t.send_keys("BSpace");
    t.send_keys("1", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_for("Modes List:")) << t.capture();
    t.send_keys("25", true);
    t.send_keys("Enter");
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(CD Info)")) << t.capture();
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(Track  )")) << t.capture();
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(CD Info)")) << t.capture();
    t.send_keys("F1");
    ASSERT_TRUE(t.wait_row(PANEL + 4, "M=Mode(PlayLst)")) << t.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(t.wait_row(PANEL + 4, "M=Mode(PlayLst)")) << t.capture();
    t.send_keys("M-b");
    // "Blank: 2 min", large: the top of "Bl".
    EXPECT_TRUE(t.wait_row(5, "\u2588\u2580\u2580\u2580\u2584 \u2588 ")) << t.capture();
    EXPECT_TRUE(t.wait_row(5, "1    2    3")) << t.capture();
}

// The Help page's key table, walked column by column: every key it lists does what it says.
// Q's question is walked by TitleEditEndToEnd and V's heights by PanelEndToEnd; printing ("?")
// and the catalog's own keys belong to the listings and the catalog.

TEST(HelpKeysEndToEnd, TrackControl) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("P", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("S", true);
    ASSERT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys(".", true);
    ASSERT_TRUE(t.wait_row(2, "STOPPED")) << t.capture();
    t.send_keys("05", true);
    ASSERT_TRUE(t.wait_row(2, "TRACK: Track 5")) << t.capture();
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("+", true);
    ASSERT_TRUE(t.wait_row(2, "TRACK: Track 6")) << t.capture();
    t.send_keys("-", true);
    ASSERT_TRUE(t.wait_row(2, "TRACK: Track 5")) << t.capture();
    t.send_keys("Space");
    ASSERT_TRUE(t.wait_row(2, "PAUSED")) << t.capture();
    t.send_keys("Space");
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    // Page Down searches a minute on: about a quarter of this 4:17 track.
    t.send_keys("PageDown");
    EXPECT_TRUE(wait_percent_at_least(t, 22)) << t.capture();
    t.send_keys("Home");
    EXPECT_TRUE(t.wait_row(PANEL + 1, "Track(  0% of")) << t.capture();
}

TEST(HelpKeysEndToEnd, DisplayRepeatAndMisc) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("T", true);
    ASSERT_TRUE(t.wait_row(PANEL + 1, " Remain")) << t.capture();
    t.send_keys("R", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Repeat(One)")) << t.capture();
    t.send_keys("P", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("A", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Repeat(A-?)")) << t.capture();
    // B where A is would be no loop at all: a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.send_keys("B", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Repeat(A-B)")) << t.capture();
    t.send_keys("I", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Intro")) << t.capture();
    t.send_keys("I", true);
    ASSERT_TRUE(t.wait_cells(PANEL + 3, 22, 5, "     ")) << t.capture();
    t.send_keys("F", true);
    ASSERT_TRUE(t.wait_row(1, "H=Help")) << t.capture();
    EXPECT_TRUE(t.wait_gone("M=Mode(")) << t.capture();
    t.send_keys("F", true);
    ASSERT_TRUE(t.wait_row(PANEL + 4, "M=Mode(PlayLst)")) << t.capture();
    // E edits what the mode shows: the track titles in F2, the PlayList in F1.
    t.send_keys("F2");
    ASSERT_TRUE(t.wait_row(PANEL + 4, "M=Mode(CD Info)")) << t.capture();
    t.send_keys("E", true);
    ASSERT_TRUE(t.wait_row(1, "ESC=Exit")) << t.capture();
    t.send_keys("Escape");
    EXPECT_TRUE(t.wait_gone("ESC=Exit")) << t.capture();
}

TEST(HelpKeysEndToEnd, DeviceControl) {
    TmuxHarness t;
    start_on_twelve_tracks(t, ";empty");
    // X opens the tray: no disc, "No Disc" large where the times were; X again closes it.
    t.send_keys("X", true);
    ASSERT_TRUE(t.wait_cells(PANEL + 1, 28, 5, "\u2588\u2580\u2580\u2580\u2584")) << t.capture();
    t.send_keys("X", true);
    ASSERT_TRUE(t.wait_cells(PANEL + 1, 28, 5, "\u2584\u2580\u2580\u2580\u2584")) << t.capture();
    t.send_keys("[", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Volume(97)")) << t.capture();
    t.send_keys("]", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Volume(99)")) << t.capture();
    t.send_keys("=", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Volume( 0)")) << t.capture();
    t.send_keys("=", true);
    ASSERT_TRUE(t.wait_row(PANEL + 3, "Volume(99)")) << t.capture();
    t.send_keys(">", true);
    ASSERT_TRUE(t.wait_row(PANEL + 2, "Drive(E)")) << t.capture();
    t.send_keys("<", true);
    ASSERT_TRUE(t.wait_row(PANEL + 2, "Drive(D)")) << t.capture();
    t.send_keys("~", true);
    t.send_keys("P", true);
    ASSERT_TRUE(t.wait_row(2, "PLAYING")) << t.capture();
    t.send_keys("M-x");
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}

TEST(HelpKeysEndToEnd, Modes) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    const std::pair<const char*, const char*> keys[] = {
        {"F2", "CD Info"}, {"F3", "Lyrics "}, {"F4", "Karaoke"}, {"F5", "Track  "},
        {"F6", "CDTitle"}, {"F7", "FreqBrs"}, {"F8", "Scope  "}, {"F9", "Config "},
        {"F11", "Catalog"}, {"F12", "UtilHlp"}, {"F1", "PlayLst"}, {"U", "UtilHlp"},
        {"Tab", "PlayLst"}, {"M", "CD Info"}, {"M", "Lyrics "},
    };
    for (const auto& [key, name] : keys) {
        t.send_keys(key, std::string(key) == "U" || std::string(key) == "M");
        ASSERT_TRUE(t.wait_row(PANEL + 4, std::string("M=Mode(") + name + ")")) << key << "\n" << t.capture();
    }
}

TEST(HelpKeysEndToEnd, Programming) {
    TmuxHarness t;
    start_on_twelve_tracks(t);
    t.send_keys("G", true);
    ASSERT_TRUE(t.wait_cells(PANEL + 2, 1, 5, "  Prg")) << t.capture();
    ASSERT_TRUE(t.wait_row(5, "11   12")) << t.capture();
    // The marker: End is after the last step, Home on the first.
    t.send_keys("End");
    ASSERT_TRUE(t.wait_row(19, "To add/insert at marker")) << t.capture();
    t.send_keys("Home");
    ASSERT_TRUE(t.wait_row(19, "Step 1; Track 1")) << t.capture();
    t.send_keys("Right");
    ASSERT_TRUE(t.wait_row(19, "Step 2; Track 2")) << t.capture();
    // Two digits insert a step at the marker; Delete removes the step at it.
    t.send_keys("07", true);
    ASSERT_TRUE(t.wait_row(5, "1    7    2    3")) << t.capture();
    t.send_keys("Left");
    ASSERT_TRUE(t.wait_row(19, "Step 2; Track 7")) << t.capture();
    t.send_keys("DC");
    ASSERT_TRUE(t.wait_row(5, "1    2    3")) << t.capture();
    // Backspace removes the step before the marker.
    t.send_keys("BSpace");
    ASSERT_TRUE(t.wait_row(5, "2    3    4")) << t.capture();
    // W saves the PlayList with the disc's titles (a disc with a title of its own); C clears
    // it; L loads it again.
    t.send_keys("F6");
    ASSERT_TRUE(t.wait_row(PANEL + 4, "M=Mode(CDTitle)")) << t.capture();
    t.send_keys("E", true);
    ASSERT_TRUE(t.wait_row(1, "ESC=Exit")) << t.capture();
    t.send_keys("C-End");
    t.send_keys("Evening", true);
    t.send_keys("Enter");
    ASSERT_TRUE(t.wait_row(1, "DISC: Evening")) << t.capture();
    t.send_keys("F1");
    ASSERT_TRUE(t.wait_row(5, "2    3    4")) << t.capture();
    t.send_keys("W", true);
    const std::string saved = t.work_dir + "/library/CD" + idnum_of(twelve_track_disc()) + ".CD";
    for (int k = 0; k < 100 && !std::filesystem::exists(saved); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(std::filesystem::exists(saved));
    t.send_keys("C", true);
    ASSERT_TRUE(t.wait_cells(5, 4, 4, "    ")) << t.capture();
    t.send_keys("L", true);
    ASSERT_TRUE(t.wait_row(5, "2    3    4")) << t.capture();
    // C on an empty list fills it with every track; J jumbles it.
    t.send_keys("C", true);
    ASSERT_TRUE(t.wait_cells(5, 4, 4, "    ")) << t.capture();
    t.send_keys("C", true);
    ASSERT_TRUE(t.wait_row(5, "1    2    3")) << t.capture();
    const std::string in_order = t.cells(5, 1, 70);
    t.send_keys("J", true);
    EXPECT_TRUE(t.wait_cells_change(5, 1, 70, in_order)) << t.capture();
    // G switches the PlayList off again.
    t.send_keys("G", true);
    EXPECT_TRUE(t.wait_cells(PANEL + 2, 1, 5, "     ")) << t.capture();
}
