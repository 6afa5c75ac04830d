/*
 * Types keys at a player with a twelve-track disc and checks the mode, drive, settings and screen
 * that each command leaves. Most tests queue a key and run a full main-loop pass; some set p().key
 * and call dispatch_key directly, to see its effect before a pass goes on from there. The drive's
 * new position is read by a pass, so the transport tests often run one more after the key. Answers
 * to a question have to be queued together with the command, because the question is asked within
 * the same pass.
 */
#include "player/dispatch.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include <filesystem>

#include "platform/system/files.hpp"

#include "cdrom/requests.hpp"
#include "player/main_loop.hpp"
#include "player/mouse_click.hpp"
#include "player/transport.hpp"
#include "support/clocked_input.hpp"
#include "support/test_rig.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"

namespace {
struct DispatchTest : TwelveTrackTest {
    // One pass with this key typed.
    void key(const std::string& k) {
        rig.input.keys.push_back(k);
        rig.pass();
    }
    void scan(int code) { key(extended_key(code)); }
    // Runs a pass as well, so that the mode is drawn before the next key arrives.
    void mode(int m) {
        set_display_mode(app(), m);
        rig.pass();
    }
    std::string cells(int row, int column, int length) { return rig.cells(row, column, length); }
};
}  // namespace

TEST_F(DispatchTest, MAndTabStepThroughTheFirstEightModes) {
    // Modes 1 to 7 go up by one; 8 and everything above it go to 1.
    const std::pair<int, int> cases[] = {{1, 2}, {7, 8}, {8, 1}, {9, 1}, {12, 1}, {17, 1}};
    for (const auto& [from, to] : cases) {
        mode(from);
        key("M");
        EXPECT_EQ(p().display_mode, to) << "M from " << from;
        mode(from);
        key("\t");
        EXPECT_EQ(p().display_mode, to) << "Tab from " << from;
    }
}

TEST_F(DispatchTest, ShiftTabStepsBackBelowOneToEight) {
    // Only a result below 1 wraps to 8. From 12 the step goes to 11, since going back has no upper
    // limit at eight.
    const std::pair<int, int> cases[] = {{2, 1}, {1, 8}, {0, 8}, {12, 11}};
    for (const auto& [from, to] : cases) {
        mode(from);
        scan(SCAN_SHIFT_TAB);
        EXPECT_EQ(p().display_mode, to) << from;
    }
}

TEST_F(DispatchTest, TabInHelpReturnsToTheModeBeforeHelpOrToOneAboveEight) {
    mode(MODE_LYRICS);
    key("H");
    EXPECT_EQ(p().display_mode, MODE_HELP);
    EXPECT_EQ(p().mode_before_help, MODE_LYRICS);
    key("\t");
    EXPECT_EQ(p().display_mode, MODE_LYRICS);

    // The catalog lies above the first eight modes, so leaving help with M goes to the PlayList
    // instead of back to it.
    mode(MODE_CATALOG);
    key("H");
    key("M");
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
}

TEST_F(DispatchTest, FunctionKeysChooseTheirModes) {
    // Ctrl-F10 and Alt-F10 stand in for F10, which some terminals keep for their menus.
    const std::pair<int, int> cases[] = {{59, 1},   {60, 2},   {63, 5},   {67, 9},   {68, 10},
                                         {133, 11}, {134, 12}, {103, 10}, {113, 10}};
    for (const auto& [code, want] : cases) {
        // Starting over from the same mode matters for the last two codes: both want mode 10, and
        // the second would pass without doing anything if the first had left it there.
        mode(MODE_SCOPE);
        scan(code);
        EXPECT_EQ(p().display_mode, want) << code;
        // Row 25 ends with the mode's name, taken from the message table by mode number.
        EXPECT_EQ(cells(25, 73, 7), message_slot(app().messages, 12, 7, want)) << code;
    }
    const std::pair<int, int> alt[] = {{SCAN_ALT_E, 15}, {SCAN_ALT_D, 16}, {SCAN_ALT_S, 17}};
    for (const auto& [code, want] : alt) {
        mode(MODE_PLAYLIST);
        scan(code);
        EXPECT_EQ(p().display_mode, want) << code;
    }
    // These three run on from one another without a reset, so each key must also work in the mode
    // the last one opened.
    mode(MODE_PLAYLIST);
    key("O");
    EXPECT_EQ(p().display_mode, MODE_TIMER);
    key("U");
    EXPECT_EQ(p().display_mode, MODE_UTILITY_HELP);
    key("`");
    EXPECT_EQ(p().display_mode, MODE_UNIT_SCAN);
}

TEST_F(DispatchTest, TheFontEditorTakesEveryExtendedKey) {
    mode(MODE_FONT_EDITOR);
    // Elsewhere these keys change the mode, search on the disc or quit, which is what the three
    // checks in the loop rule out.
    const int codes[] = {SCAN_F1,    SCAN_F12,       SCAN_SHIFT_TAB, SCAN_ALT_D,
                         SCAN_RIGHT, SCAN_ALT_RIGHT, SCAN_END,       SCAN_ALT_X};
    for (int code : codes) {
        rig.input.keys.push_back(extended_key(code));
        if (code == SCAN_END) rig.input.keys.push_back("\x1B");  // the editor asks a file name to save under
        rig.pass();
        EXPECT_EQ(p().display_mode, MODE_FONT_EDITOR) << code;
        EXPECT_FALSE(status() & CD_STATUS_PLAYING) << code;  // no search started play
        EXPECT_FALSE(p().quit) << code;
    }
}

TEST_F(DispatchTest, HToggleRemembersTheModeAndDrawsTheHelpPageFrame) {
    mode(MODE_CD_INFO);
    // Dispatched without a pass, so shown_mode can be checked as the key leaves it. p().key keeps
    // its value, so the second dispatch below is another H.
    p().key = "H";
    dispatch_key(app());
    EXPECT_EQ(p().display_mode, MODE_HELP);
    EXPECT_EQ(p().mode_before_help, MODE_CD_INFO);
    EXPECT_EQ(p().shown_mode, -1);
    EXPECT_EQ(cells(10, 63, 2), "D ");  // the drives, yellow on the blue page
    EXPECT_EQ(screen_cell(app().screen, 10, 63).attr, 0x1E);
    // With an empty id the next check would compare no cells at all and pass.
    ASSERT_FALSE(app().disc.idnum.empty());
    EXPECT_EQ(cells(11, 72, static_cast<int>(app().disc.idnum.size())), app().disc.idnum);
    EXPECT_EQ(screen_cell(app().screen, 12, 40).attr >> 4, 1);  // the work area is blue
    EXPECT_EQ(cells(25, 73, 7), "Help   ");
    dispatch_key(app());
    EXPECT_EQ(p().display_mode, MODE_CD_INFO);
}

TEST_F(DispatchTest, TheBarKeyCyclesTheRowThreeBars) {
    // The order of one full round. It ends on the ticker, so the two presses after the loop lead
    // through the modes bar to the transport bar.
    const int16_t want[] = {BAR_MODES, BAR_TRANSPORT, BAR_PROGRAM, BAR_LEVEL, BAR_TICKER};
    for (int16_t bar : want) {
        key("|");
        EXPECT_EQ(p().bar_mode, bar);
        EXPECT_EQ(p().bar_codes, bar_code_string(app(), bar));
    }
    key("|");
    key("|");
    EXPECT_EQ(cells(3, 33, 1), ">");  // the transport bar's play cell
    EXPECT_EQ(screen_cell(app().screen, 3, 33).attr, 0x30);
}

TEST_F(DispatchTest, BWithoutAnAPointDoesNothing) {
    // The drive has not played yet and no A point is set, so B must leave the repeat mode and its
    // own frame alone.
    key("B");
    EXPECT_EQ(p().repeat_mode, REPEAT_NONE);
    EXPECT_EQ(p().b_frame, 0);
    key("P");
    rig.clock.advance(10);
    rig.pass();
    key("A");
    EXPECT_EQ(p().repeat_mode, REPEAT_A);
    // The question mark holds the place of B until that point is set.
    EXPECT_EQ(cells(24, 77, 3), "A-?");
    rig.clock.advance(10);
    rig.pass();
    key("B");
    EXPECT_EQ(p().repeat_mode, REPEAT_AB);
    EXPECT_GT(p().b_frame, p().a_frame);
    EXPECT_EQ(cells(24, 77, 3), "A-B");
}

TEST_F(DispatchTest, PlayAndEnterPlayTheCurrentTrackAndSelectIt) {
    for (const char* k : {"P", "\r"}) {
        // Stops first, so that each of the two keys has to start play itself.
        key("S");
        key(k);
        EXPECT_TRUE(status() & CD_STATUS_PLAYING) << k;
        EXPECT_EQ(p().selected_track, p().current_track) << k;
    }
}

TEST_F(DispatchTest, TransportKeys) {
    // Two digits typed in a row make one track number, 12.
    key("1");
    key("2");
    rig.pass();
    EXPECT_EQ(p().position.track, 12);
    // From the last track + wraps to the first, and - wraps back again.
    key("+");
    rig.pass();
    EXPECT_EQ(p().position.track, 1);
    key("-");
    rig.pass();
    EXPECT_EQ(p().position.track, 12);
    key(" ");
    EXPECT_TRUE(status() & CD_STATUS_PAUSED);
    scan(SCAN_ALT_UP);
    EXPECT_FALSE(status() & CD_STATUS_PAUSED);
    key(".");
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);
    scan(SCAN_ALT_DOWN);
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
    key("X");
    EXPECT_TRUE(app().disc.idnum.empty());
}

TEST_F(DispatchTest, SearchKeysMoveThePlayPosition) {
    key("P");
    rig.clock.advance(60);
    rig.pass();
    const int32_t before = p().position.disc_frames;
    // The setting is in seconds, and a second has 75 frames.
    const int32_t step = setting(app().settings, SET_FFREV) * 75;
    scan(SCAN_CTRL_LEFT);
    rig.pass();
    // Two frames of tolerance, because the position comes from a running clock.
    EXPECT_NEAR(p().position.disc_frames, before - step, 2);
    scan(SCAN_ALT_RIGHT);
    rig.pass();
    EXPECT_NEAR(p().position.disc_frames, before, 2);
    scan(SCAN_PAGE_DOWN);
    rig.pass();
    // Page Down jumps 60 s, 60 x 75 = 4500 frames. It is measured from the first position because
    // the two searches above cancel out.
    EXPECT_NEAR(p().position.disc_frames, before + 4500, 2);
}

TEST_F(DispatchTest, CursorKeysMoveThePlayListMarkerInsteadOfSearching) {
    rig.use_playlist({3, 5, 7});
    mode(MODE_PLAYLIST);
    scan(SCAN_HOME);
    EXPECT_EQ(app().playlist.marker, 1);
    scan(SCAN_RIGHT);
    EXPECT_EQ(app().playlist.marker, 2);
    EXPECT_FALSE(status() & CD_STATUS_PLAYING);  // no search
    // The marker is on step 2, so track 5 goes and track 7 moves up into its place.
    scan(SCAN_DELETE);
    EXPECT_EQ(app().playlist.step_count, 2);
    EXPECT_EQ(app().playlist.steps[2], 7);
    scan(SCAN_END);
    scan(SCAN_DELETE);  // the marker past the last step deletes nothing
    EXPECT_EQ(app().playlist.step_count, 2);

    mode(MODE_CD_INFO);  // elsewhere the same keys search, and Delete leaves the PlayList alone
    scan(SCAN_HOME);
    // Delete there asks about the disc's files: no.
    rig.input.keys = {extended_key(SCAN_DELETE), "N"};
    rig.pass();
    EXPECT_EQ(app().playlist.step_count, 2);
    // Home in this mode is a search, and the search started play.
    EXPECT_TRUE(status() & CD_STATUS_PLAYING);
}

TEST_F(DispatchTest, SettingKeys) {
    key("I");
    EXPECT_EQ(p().intro_on, 1);
    EXPECT_EQ(cells(24, 22, 5), "Intro");
    key("I");
    EXPECT_EQ(p().intro_on, 0);
    key("]");
    EXPECT_EQ(p().volume, 99);
    key("[");
    // Two presses of [ take 4 off, from 99 to 95.
    key("[");
    EXPECT_EQ(p().volume, 95);
    EXPECT_EQ(cells(24, 66, 2), "95");
    // Mutes and remembers the level; the second press brings back 95.
    key("=");
    EXPECT_EQ(p().volume, 0);
    key("=");
    EXPECT_EQ(p().volume, 95);
    key("R");
    EXPECT_EQ(p().repeat_mode, REPEAT_ONE);
    key("T");
    EXPECT_EQ(p().time_display, 2);
    key("G");
    EXPECT_TRUE(app().playlist.programmed);
    key("G");
    EXPECT_FALSE(app().playlist.programmed);
    // L turns the PlayList on again just after G switched it off.
    key("L");
    EXPECT_TRUE(app().playlist.programmed);
}

TEST_F(DispatchTest, TInTheTrackListAlsoRedrawsIt) {
    mode(MODE_CD_INFO);
    p().key = "T";
    // Cleared by hand before each dispatch, so that a flag set again can only come from the key.
    // No pass runs in between, as drawing could use the flag up.
    p().redraw = false;
    dispatch_key(app());
    EXPECT_TRUE(p().redraw);
    mode(MODE_PLAYLIST);
    p().redraw = false;
    dispatch_key(app());
    EXPECT_FALSE(p().redraw);
}

TEST_F(DispatchTest, OneDriveLeavesTheDriveKeysWithNothingToDo) {
    const int16_t drive = p().drive;
    key("<");
    key(">");
    scan(SCAN_SHIFT_F5 + 1);
    EXPECT_EQ(p().drive, drive);
}

TEST_F(DispatchTest, EditInThePlayListSwitchesItOnAndShowsEscExit) {
    mode(MODE_PLAYLIST);
    p().key = "E";
    dispatch_key(app());
    EXPECT_TRUE(app().playlist.programmed);
    EXPECT_EQ(cells(1, 73, 8), "ESC=Exit");
    EXPECT_EQ(screen_cell(app().screen, 1, 73).attr, 0x87);  // grey, blinking
}

TEST_F(DispatchTest, EditWithoutADiscDoesNothingOutsideTheLyrics) {
    app().disc.idnum.clear();  // no pass: the next one would identify the disc again
    p().key = "E";
    const std::string before = cells(1, 73, 8);
    dispatch_key(app());
    EXPECT_FALSE(app().playlist.programmed);
    EXPECT_EQ(cells(1, 73, 8), before);
    // The lyrics can be edited with no disc in, so the same key now opens the editor.
    p().display_mode = MODE_LYRICS;
    rig.input.keys = {"\x1b"};  // the lyrics editor opens, and Esc closes it
    dispatch_key(app());
    EXPECT_EQ(cells(1, 73, 8), "ESC=Exit");
    // The Esc was taken, so the editor really opened and read it.
    EXPECT_TRUE(rig.input.keys.empty());
}

TEST_F(DispatchTest, EditInKaraokeTimesOnlyLyricsOfMoreThanOneLine) {
    p().display_mode = MODE_KARAOKE;
    p().key = "E";
    app().lyric_view.lyric_line = 0;
    dispatch_key(app());  // one line: no timing screen, which would wait for a key
    EXPECT_EQ(app().lyric_view.lyric_line, 0);
    // Lyric lines count from 1, and count has to be set along with the text.
    app().lyrics.text[1] = "one";
    app().lyrics.text[2] = "two";
    app().lyrics.count = 2;
    rig.input.keys = {"\x1b"};
    dispatch_key(app());
    EXPECT_NE(rig.row(10).find("INITIAL SYNC CONTROLS:"), std::string::npos);
    // On leaving, the timing screen has the lyric line looked up afresh instead of keeping the 0
    // set above.
    EXPECT_EQ(app().lyric_view.lyric_line, LYRIC_RESYNC);
}

TEST_F(DispatchTest, QuitAsksAndOnlyYesQuits) {
    // The answer is queued behind Q, since the question reads it in the same pass.
    rig.input.keys = {"Q", "n"};
    rig.pass();
    EXPECT_FALSE(p().quit);
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
    rig.input.keys = {"Q", extended_key(21), "n"};  // Alt-Y is no "Y"
    rig.pass();
    EXPECT_FALSE(p().quit);
    // Nothing typed at the question is left over to run as a command later.
    EXPECT_TRUE(p().pending_key.empty());
    // Command and answer both count in lower case too.
    rig.input.keys = {"q", "y"};
    rig.pass();
    EXPECT_TRUE(p().quit);
}

TEST_F(DispatchTest, AltFLoadsTunedekFntOnYesTheBuiltInFontOnNoAndNothingOnEsc) {
    // The font file is looked for in the working directory. That directory belongs to the whole
    // process, so it is put back at the end for the tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(rig.dir);
    // Two glyphs, so a count of 2 is easily told from the built-in font's 95.
    rig.write_file("tunedek.fnt", " 1 , 2 ,,\r\n\"_\"\r\n\"X\"\r\n");
    rig.input.keys = {extended_key(SCAN_ALT_F), "y"};
    rig.pass();
    EXPECT_EQ(app().font.count, 2);
    EXPECT_TRUE(app().font.from_file);
    rig.input.keys = {extended_key(SCAN_ALT_F), "\x1B"};
    rig.pass();
    EXPECT_EQ(app().font.count, 2);
    rig.input.keys = {extended_key(SCAN_ALT_F), "n"};
    rig.pass();
    EXPECT_EQ(app().font.count, 95);
    EXPECT_FALSE(app().font.from_file);
    // A missing file goes to the error trap and keeps the font.
    std::filesystem::remove(rig.dir / "tunedek.fnt");
    rig.input.keys = {extended_key(SCAN_ALT_F), "Y", "x"};  // x: the key the report waits for
    // The report's abandoning key throws out of the pass. Catching it here lets the test go on to
    // restore the working directory.
    EXPECT_THROW(rig.pass(), TrapAbandoned);
    EXPECT_EQ(app().font.count, 95);
    std::filesystem::current_path(previous);
}

TEST_F(DispatchTest, AltXQuitsAtOnce) {
    scan(SCAN_ALT_X);
    EXPECT_TRUE(p().quit);
}

TEST_F(DispatchTest, KeysOfNoCommandChangeNothing) {
    const std::string row_before = rig.row(25);
    // W belongs in this list because the disc still has its default name, and under that it is not
    // saved. The checks cover the mode, play, quitting and row 25.
    for (const std::string k : {"K", "N", "\x80", "\x01", "W", "{", ";"}) {
        key(k);
        EXPECT_EQ(p().display_mode, MODE_PLAYLIST) << k;
        EXPECT_FALSE(status() & CD_STATUS_PLAYING) << k;
        EXPECT_FALSE(p().quit) << k;
    }
    for (int code : {1, 100, 200, SCAN_ALT_M, SCAN_INSERT}) scan(code);
    EXPECT_EQ(p().display_mode, MODE_PLAYLIST);
    EXPECT_EQ(rig.row(25), row_before);
}

TEST_F(DispatchTest, WSavesTheInformationFileWithThePlayList) {
    // The 0 is a step of its own and must come back from the file in its place.
    rig.use_playlist({3, 0, 7});
    app().disc.disc_title = "Evening";  // a disc still under its default name is not saved
    key("W");
    const auto saved = read_text_lines((rig.dir / "CD218267.CD").string());
    ASSERT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved[13], "  3  0  7");
}

TEST_F(DispatchTest, GOrJOnAStoppedDriveCuesStepOneSoThatPPlaysIt) {
    for (const std::string k : {"G", "J"}) {
        stop_play(app());
        rig.pass();
        rig.use_playlist({9, 4, 7});
        app().playlist.programmed = false;  // G or J switches it on
        key(k);
        // Read after the key, so the checks hold in whatever order the key leaves the steps.
        const int16_t first = app().playlist.steps[1];
        EXPECT_EQ(p().position.track, first) << k;  // the drive itself reports the cued step
        key("P");
        rig.pass(3);
        EXPECT_TRUE(status() & CD_STATUS_PLAYING) << k;
        EXPECT_EQ(p().position.track, first) << k;
        // P starts the step that was cued; it does not move on to the second.
        EXPECT_EQ(app().playlist.current_step, 1) << k;
    }
}

TEST_F(DispatchTest, StopClearsTheRepeatLabel) {
    // Each of the three ends play in its own way, and all must drop both the A-B repeat and its
    // label on row 24.
    for (const std::string stop : {"S", ".", "X"}) {
        key("P");
        key("A");
        rig.clock.advance(1);  // a loop of no length is refused
        rig.pass();
        key("B");
        EXPECT_EQ(cells(24, 77, 3), "A-B") << stop;
        key(stop);
        EXPECT_EQ(p().repeat_mode, REPEAT_NONE) << stop;
        EXPECT_EQ(cells(24, 77, 3), "---") << stop;
        if (stop == "X") key("X");  // the tray back in
        rig.pass(2);
    }
}

TEST(DispatchRetry, AWriteThatFailsIsRetriedWithTheSameKeyAndTheOldFileStaysUntilItWorks) {
    DialogRig d{"{dir}/twelve.disc"};
    d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    const std::string info = d.rig.write_file("CD218267.CD", "Old title\r\n");
    d.start();
    App& app = *d.app;
    app.disc.disc_title = "New title";
    // Writes fail as on a full disk until the question is asked; then the disk has room again.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the size limit raises this signal, which ends the process by default. Ignored,
    // it leaves a write that fails with an error, as the player must handle it.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit goes down to 4 bytes; the hard one stays, so the process may raise it
    // again.
    tiny.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    std::string old_content;
    // Acts only once the question is on screen. It reads the file first, to show that the failed
    // write left it whole, and then lifts the limit so that the retry can succeed. If the question
    // never came, old_content would stay empty and the check below would fail.
    d.input.on_wait = [&] {
        if (screen_row_utf8(app.screen, app.layout.work_top + 12).find("Retry") == std::string::npos) return;
        std::ifstream in(info, std::ios::binary);
        old_content.assign(std::istreambuf_iterator<char>(in), {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
    };
    // The empty wait lets on_wait do its work before R asks for the retry.
    d.input.keys = {"", "R"};
    app.player.key = "W";
    dispatch_key(app);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Signal handling and limits belong to the whole process, so both are put back before the
    // checks.
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(old_content, "Old title\r\n");
    std::ifstream in(info, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 11), "New title\r\n");
}

TEST_F(DispatchTest, ReadingTheDiscAgainAfterRenamingItsFilesRedrawsRowOne) {
    // The titles lie under an id of zeros, not the disc's own 218267; @ makes the disc take them
    // over.
    rig.write_file("CD000000.CD", "Evening Songs\r\nDusk\r\n");
    key("@");
    rig.pass(2);
    EXPECT_EQ(app().disc.disc_title, "Evening Songs");
    // The blank after the title shows that nothing of the former text is left right behind it.
    EXPECT_EQ(cells(1, 8, 14), "Evening Songs ");
    EXPECT_EQ(cells(2, 8, 5), "Dusk ");
}
