#include "platform/screen/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FakePort final : TerminalPort {
    std::string sent;
    int writes = 0;
    int rows = 25, columns = 80;
    bool resize_flag = false;
    int rows_after_request = -1;  // the size a window-size request leads to; -1: ignored
    double clock = 0;
    double now() override { return clock; }
    void write(std::string_view bytes) override {
        sent.append(bytes);
        ++writes;
    }
    bool size(int& r, int& c) override {
        r = rows;
        c = columns;
        return true;
    }
    bool resized() override {
        const bool was = resize_flag;
        resize_flag = false;
        return was;
    }
    bool wait_resize(double) override {
        if (rows_after_request < 0) return false;
        rows = rows_after_request;
        rows_after_request = -1;
        return true;
    }
    std::string take() {
        std::string s = std::move(sent);
        sent.clear();
        return s;
    }
};

struct Rig {
    FakePort port;
    TerminalScreen device;
    TextScreen screen;
    explicit Rig(TerminalKind terminal = TERMINAL_XTERM, bool terminal_blinks = true)
        : device(port, terminal, terminal_blinks) {
        screen_init(screen, 25);
        device.present(screen);
        port.take();
        port.writes = 0;
    }
    void put(int row, int column, uint8_t ch, uint8_t attr) {
        screen.pages[0][static_cast<size_t>(row - 1) * 80 + static_cast<size_t>(column - 1)] = Cell{ch, attr};
        screen_row_written(screen, 0, row);
    }
};

}  // namespace

TEST(TerminalScreen, OneChangedCellIsAMoveAColourAndTheGlyph) {
    Rig rig;
    rig.put(5, 10, 'X', 0x1E);  // yellow on blue
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[5;10H\x1b[93;44mX");
    EXPECT_EQ(rig.port.writes, 1);
}

TEST(TerminalScreen, NothingIsSentWhenNothingChanged) {
    Rig rig;
    rig.device.present(rig.screen);
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.writes, 0);
    EXPECT_EQ(rig.port.sent, "");
}

TEST(TerminalScreen, NeighbouringCellsNeedNoMoveAndSameColoursNoSgr) {
    Rig rig;
    rig.put(1, 73, '1', 0x07);
    rig.put(1, 74, '2', 0x07);
    rig.put(1, 76, '3', 0x07);  // one unchanged cell between: sent again, cheaper than a move
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[1;73H12 3");
    rig.put(1, 73, '4', 0x07);
    rig.put(1, 80, '5', 0x07);  // far: a forward move on the same row
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[73G4\x1b[6C5");  // back along the same row
}

TEST(TerminalScreen, ColoursMapToAnsiNumbers) {
    const int fg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int bg[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_foreground(c), fg[c]) << c;
    for (int c = 0; c < 8; ++c) EXPECT_EQ(ansi_background(c), bg[c]) << c;
}

TEST(TerminalScreen, BlinkBitIsSgr5AndOnlyChangedPartsAreSent) {
    Rig rig;
    rig.put(2, 1, 'a', 0x8C);  // blinking light red on black
    rig.put(2, 2, 'b', 0x0C);  // the same without blink
    rig.put(2, 3, 'c', 0x4C);  // on red
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[2;1H\x1b[91;5ma\x1b[25mb\x1b[41mc");
}

TEST(TerminalScreen, ABlinkingBlankIsSentWithoutBlink) {
    // On the PC blink shows and hides the glyph; where there is none nothing blinks.
    Rig rig;
    rig.put(3, 1, ' ', 0xF0);  // blinking, on grey
    rig.put(3, 2, 255, 0x87);
    rig.put(3, 3, 0, 0x87);
    rig.put(3, 4, 'P', 0xF0);  // a glyph keeps its blink
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[3;1H\x1b[30;47m \x1b[37;40m\u00a0 \x1b[30;47;5mP");
    rig.put(3, 1, ' ', 0x70);  // the same blank without blink: nothing to send
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "");
}

TEST(TerminalScreen, WhereTheTerminalDoesNotBlinkItIsDoneByHandInThePcsRhythm) {
    // rxvt draws SGR 5 as a bright background, and kitty 0.26 and Alacritty as steady text, so
    // blinking text is shown and hidden by hand there.
    const std::pair<TerminalKind, bool> terminals[] = {{TERMINAL_RXVT, true}, {TERMINAL_XTERM, false},
                                                       {TERMINAL_TMUX, false}};
    for (const auto& [kind, blinks] : terminals) {
        Rig rig(kind, blinks);
        rig.put(3, 4, 'P', 0xF0);  // blinking black on grey
        rig.put(3, 5, ' ', 0xF0);
        rig.port.clock = 0.01;
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), "\x1b[3;4H\x1b[30;47mP ") << int(kind);
        rig.port.clock = BLINK_PHASE_SECONDS + 0.01;
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), "\x1b[4G\x1b[37mP") << int(kind);  // grey on grey: hidden
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), "") << int(kind);  // nothing new within a phase
        rig.port.clock = 2 * BLINK_PHASE_SECONDS + 0.01;
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), "\x1b[4G\x1b[30mP") << int(kind);
        EXPECT_EQ(rig.port.sent.find("5m"), std::string::npos) << int(kind);
    }
}

TEST(TerminalScreen, ABlinkDrawnByHandAsksForThePresentsItNeeds) {
    Rig xterm;
    xterm.put(3, 4, 'P', 0xF0);
    xterm.device.present(xterm.screen);
    EXPECT_EQ(xterm.device.redraw_due_in(), -1);  // the terminal blinks by itself
    Rig rig(TERMINAL_RXVT);
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.device.redraw_due_in(), -1);  // nothing blinks
    rig.put(3, 4, 'P', 0xF0);
    rig.port.clock = 0.05;
    rig.device.present(rig.screen);
    EXPECT_NEAR(rig.device.redraw_due_in(), BLINK_PHASE_SECONDS - 0.05, 1e-9);
    rig.port.clock = BLINK_PHASE_SECONDS + 0.1;
    EXPECT_NEAR(rig.device.redraw_due_in(), BLINK_PHASE_SECONDS - 0.1, 1e-9);
}

TEST(TerminalScreen, ControlCodesAreSentAsTheirGlyphs) {
    Rig rig;
    const uint8_t codes[] = {0, 1, 7, 10, 13, 27, 127, 179, 255};
    for (int i = 0; i < 9; ++i) rig.put(3, 1 + i, codes[i], 0x07);
    rig.device.present(rig.screen);
    const std::string sent = rig.port.take();
    // Code 0 is a blank, as the terminal already shows it.
    EXPECT_EQ(sent, "\x1b[3;2H\u263A\u2022\u25D9\u266A\u2190\u2302\u2502\u00A0");
    for (size_t i = 0; i < sent.size(); ++i) {
        const auto b = static_cast<unsigned char>(sent[i]);
        if (b == 0x1b) continue;
        EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "control byte " << int(b) << " at " << i;
    }
}

TEST(TerminalScreen, FirstPresentClearsAndPaintsEveryCell) {
    FakePort port;
    TerminalScreen device(port, TERMINAL_XTERM);
    TextScreen screen;
    screen_init(screen, 25);
    device.present(screen);
    const std::string sent = port.take();
    EXPECT_EQ(sent.rfind("\x1b[0;37;40m\x1b[2J\x1b[H", 0), 0u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ' '), 25 * 80);
    EXPECT_NE(sent.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(port.writes, 1);
    device.invalidate();
    device.present(screen);
    EXPECT_EQ(port.take().size(), sent.size());
}

TEST(TerminalScreen, CursorPositionVisibilityAndShape) {
    Rig rig;
    rig.screen.cursor_visible = true;
    rig.screen.cursor_row = 20;
    rig.screen.cursor_column = 5;
    rig.screen.cursor_shape = CURSOR_LINE;
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[4 q\x1b[20;5H\x1b[?25h");
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "");
    rig.screen.cursor_shape = CURSOR_BLOCK;
    rig.screen.cursor_column = 6;
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[2 q\x1b[C");
    rig.screen.cursor_visible = false;
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[?25l");
}

TEST(TerminalScreen, LinuxConsoleGetsItsOwnCursorShape) {
    FakePort port;
    TerminalScreen device(port, TERMINAL_LINUX_CONSOLE);
    TextScreen screen;
    screen_init(screen, 25);
    screen.cursor_visible = true;
    screen.cursor_shape = CURSOR_BLOCK;
    device.present(screen);
    EXPECT_NE(port.sent.find("\x1b[?6c"), std::string::npos);
    EXPECT_EQ(port.sent.find(" q"), std::string::npos);
}

TEST(TerminalScreen, TooSmallTerminalShowsOneLineUntilItGrows) {
    FakePort port;
    port.rows = 20;
    port.columns = 72;
    TerminalScreen device(port, TERMINAL_XTERM);
    TextScreen screen;
    screen_init(screen, 25);
    device.present(screen);
    EXPECT_EQ(port.take(),
              "\x1b[0m\x1b[?25l\x1b[H\x1b[2J\x1b[1;1H"
              "Tunedek needs a terminal of at least 80 x 25 (this one is 72 x 20).");
    device.present(screen);
    EXPECT_EQ(port.take(), "");  // shown once, not on every pass
    port.rows = 25;
    port.columns = 80;
    port.resize_flag = true;
    device.present(screen);
    const std::string back = port.take();
    EXPECT_EQ(back.rfind("\x1b[0;37;40m\x1b[2J", 0), 0u);
    EXPECT_EQ(std::count(back.begin(), back.end(), ' '), 25 * 80);
}

TEST(TerminalScreen, TooSmallMessageWrapsInANarrowTerminal) {
    FakePort port;
    port.rows = 10;
    port.columns = 40;
    TerminalScreen device(port, TERMINAL_XTERM);
    TextScreen screen;
    screen_init(screen, 50);
    device.present(screen);
    EXPECT_EQ(port.take(),
              "\x1b[0m\x1b[?25l\x1b[H\x1b[2J\x1b[1;1HTunedek needs a terminal of at least 80"
              "\x1b[2;1Hx 50 (this one is 40 x 10).");
}

TEST(TerminalScreen, MoreRowsAreAskedForOnlyWhenMissing) {
    FakePort port;
    port.rows = 43;
    TerminalScreen device(port, TERMINAL_XTERM);
    EXPECT_TRUE(device.request_rows(43));
    EXPECT_EQ(port.take(), "");
    port.rows_after_request = 50;
    EXPECT_TRUE(device.request_rows(50));
    EXPECT_EQ(port.take(), "\x1b[8;50;t");
    EXPECT_EQ(device.device_rows(), 50);
}

TEST(TerminalScreen, RefusedRowRequestIsFalse) {
    FakePort port;
    port.columns = 79;
    TerminalScreen device(port, TERMINAL_XTERM);
    EXPECT_FALSE(device.request_rows(43));
    EXPECT_EQ(port.take(), "\x1b[8;43;80t");
    EXPECT_EQ(device.device_rows(), 25);
}

TEST(TerminalScreen, ResizeRepaintsEverything) {
    Rig rig;
    rig.port.rows = 30;
    rig.port.resize_flag = true;
    rig.device.present(rig.screen);
    const std::string sent = rig.port.take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ' '), 25 * 80);
    EXPECT_EQ(rig.device.device_rows(), 30);
}

TEST(TerminalScreen, StoppedScreenWithATickingClockCostsAFewBytes) {
    Rig rig;
    const char* times[] = {"12:00:09", "12:00:10"};
    size_t total = 0;
    for (const char* t : times) {
        for (int i = 0; i < 8; ++i) rig.put(1, 73 + i, static_cast<uint8_t>(t[i]), 0x0E);
        rig.device.present(rig.screen);
        total = rig.port.take().size();
    }
    EXPECT_LE(total, 12u);  // two digits and one move
}

TEST(TerminalScreen, BellIsTheBelByte) {
    Rig rig;
    rig.device.bell();
    EXPECT_EQ(rig.port.take(), "\a");
}

TEST(TerminalScreen, OnlyTheRowsWrittenSinceTheLastPresentAreCompared) {
    Rig rig;
    // A cell changed behind the screen's back, on a row nobody counted as written, is not seen.
    rig.screen.pages[0][5 * 80] = Cell{'X', 0x07};
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "");
    // Counted, it goes out; a row written with what it already held sends nothing.
    screen_row_written(rig.screen, 0, 6);
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[6;1HX");
    screen_locate(rig.screen, 6, 1);
    screen_print(rig.screen, "X");
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "");
    // Printing counts its row, and showing the other page compares all of it.
    screen_locate(rig.screen, 9, 3);
    screen_print(rig.screen, "ab");
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[9;3Hab");
    rig.screen.pages[1][0] = Cell{'P', 0x07};
    rig.screen.visible_page = 1;
    rig.device.present(rig.screen);
    EXPECT_NE(rig.port.take().find("P"), std::string::npos);
}

TEST(TerminalScreen, VisiblePageIsTheOneShown) {
    Rig rig;
    rig.screen.pages[1][0] = Cell{'P', 0x07};
    screen_row_written(rig.screen, 1, 1);
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "");
    rig.screen.visible_page = 1;
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[HP");
}

TEST(TerminalScreen, WideCharactersAndClustersAreSentWholeWithEveryMoveRight) {
    struct Case {
        const char* what;
        std::string text;  // printed at row 2, column 5, white on black
        std::string sent;
    };
    const Case cases[] = {
        // A single East Asian wide character: every terminal moves two columns.
        {"CJK", "\u6771\u4EAC|", "\x1b[2;5H\u6771\u4EAC|"},
        {"accent", "e\u0301x", "\x1b[2;5He\u0301\x1b[6Gx"},  // after a cluster, the column is said again
        {"emoji", "\U0001F600\u2502", "\x1b[2;5H\U0001F600\x1b[7G\u2502"},
        {"invalid", "a\xFF" "b", "\x1b[2;5Ha\uFFFDb"},
        {"control", "a\x1b[2Jb", "\x1b[2;5Ha\u2190[2Jb"},
    };
    for (const Case& c : cases) {
        Rig rig;
        screen_color(rig.screen, 7, 0);
        screen_locate(rig.screen, 2, 5);
        screen_print(rig.screen, c.text);
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), c.sent) << c.what;
        rig.device.present(rig.screen);
        EXPECT_EQ(rig.port.take(), "") << c.what;  // and not again while nothing changed
    }
}

TEST(TerminalScreen, AChangedHalfOfAWideCharacterSendsItWholeAndAnOverwrittenOneIsCleared) {
    Rig rig;
    screen_color(rig.screen, 7, 0);
    screen_locate(rig.screen, 3, 10);
    screen_print(rig.screen, "\u6771\u4EAC");
    rig.device.present(rig.screen);
    rig.port.take();
    // Only the colour of the right half changes: the character is sent from its left half.
    rig.screen.pages[0][2 * 80 + 10].attr = 0x1F;
    screen_row_written(rig.screen, 0, 3);
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), "\x1b[10G\u6771");
    // A narrow character over the right half of 京 leaves a blank in its left half.
    screen_locate(rig.screen, 3, 13);
    screen_print(rig.screen, "x");
    rig.device.present(rig.screen);
    EXPECT_EQ(rig.port.take(), " x");
}

TEST(TerminalScreen, AScreenOfWideCharactersCostsAboutTwiceItsAsciiBytes) {
    // The glyphs take three bytes for two columns; no cursor move is needed between them.
    Rig ascii, wide;
    std::string a(80, 'a'), w;
    for (int k = 0; k < 40; ++k) w += "\u6771";
    for (int row = 2; row <= 24; ++row) {
        screen_locate(ascii.screen, row, 1);
        screen_print(ascii.screen, a);
        screen_locate(wide.screen, row, 1);
        screen_print(wide.screen, w);
    }
    ascii.device.present(ascii.screen);
    wide.device.present(wide.screen);
    EXPECT_LE(wide.port.take().size(), 2 * ascii.port.take().size());
}
