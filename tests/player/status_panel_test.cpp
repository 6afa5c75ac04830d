#include "player/status_panel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cdrom/requests.hpp"
#include "fonts/big_font.hpp"
#include "player/main_loop.hpp"
#include "player/transport.hpp"
#include "support/clocked_input.hpp"
#include "support/test_rig.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"

namespace {
struct PanelTest : TwelveTrackTest {
    uint8_t attr(int row, int column) { return screen_cell(app().screen, row, column).attr; }
    std::string cells(int row, int column, int length) { return rig.cells(row, column, length); }
};
}  // namespace

TEST_F(PanelTest, DrawsTheFrameAndTheFixedTexts) {
    EXPECT_EQ(screen_cell(app().screen, 1, 1).code(), 254);
    EXPECT_EQ(attr(1, 1), 4);
    EXPECT_EQ(cells(1, 2, 6), "DISC: ");
    EXPECT_EQ(attr(1, 2), 15);
    EXPECT_EQ(cells(2, 1, 7), "TRACK: ");
    EXPECT_EQ(screen_cell(app().screen, 3, 40).code(), 205);
    EXPECT_EQ(cells(22, 1, 5), "Track");
    EXPECT_EQ(cells(23, 59, 22), "Disc(48:30) * Drive(D)");
    EXPECT_EQ(cells(24, 59, 22), "Volume(99) Repeat(---)");
    EXPECT_EQ(cells(25, 59, 22), "H=Help M=Mode(PlayLst)");
    EXPECT_EQ(attr(25, 73), 15);  // the mode name
    EXPECT_EQ(attr(25, 59), 7);
    EXPECT_EQ(cells(2, 73, 8), "STOPPED ");
    EXPECT_EQ(attr(2, 73), 14);
    EXPECT_EQ(cells(22, 20, 7), "Elapsed");
    EXPECT_EQ(cells(21, 1, 3), "<|O");  // an empty progress bar
}

TEST_F(PanelTest, PlayingMovesThePercentageAndTheBar) {
    app().player.current_track = 1;
    play_current(app());
    rig.clock.advance(124);  // half of track 1's 248 seconds
    rig.pass();
    EXPECT_EQ(cells(2, 73, 8), "PLAYING ");
    EXPECT_EQ(cells(22, 67, 3), " 50");
    const std::string bar = cells(21, 1, 80);
    EXPECT_EQ(bar.substr(0, 2), "<|");
    EXPECT_EQ(bar[2 + 37], 'O');  // 9300 of 18634 frames: 37 rule characters, then the O
    EXPECT_EQ(attr(21, 3), 10);
    EXPECT_EQ(attr(21, 60), 2);
    EXPECT_EQ(bar.substr(78), "|>");
}

TEST_F(PanelTest, PausedBlinksAndTheTimeDisplayCycles) {
    app().player.current_track = 1;
    play_current(app());
    cd_pause(app().dev.drives, app().player.drive);
    rig.pass(2);  // the play state shows what the previous pass read
    EXPECT_EQ(cells(2, 73, 8), "PAUSED  ");
    EXPECT_EQ(attr(2, 73), 0x8E);  // yellow, blinking
    const std::pair<const char*, const char*> labels[] = {{" Remain", "       "}, {"Elapsed", "     CD"},
                                                          {" Remain", "     CD"}, {"  Track", " Frame#"},
                                                          {" Remain", " Frame#"}, {"Elapsed", "       "}};
    for (const auto& [upper, lower] : labels) {
        rig.input.keys.push_back("t");
        rig.pass();
        EXPECT_EQ(cells(22, 20, 7), upper);
        EXPECT_EQ(cells(23, 20, 7), lower);
    }
}

TEST_F(PanelTest, TheLargeTimeIsDrawnAgainOnlyWhenItChangesOrThePanelIsRefreshed) {
    // A mark over the time's cells shows whether a pass drew them again.
    auto mark = [&] {
        for (int row = 22; row <= 25; ++row) print_at(app().screen, static_cast<int16_t>(row), 28, "##");
    };
    auto marked = [&] { return cells(22, 28, 2) == "##"; };
    const std::string drawn = cells(22, 28, 2);
    ASSERT_NE(drawn, "##");
    mark();
    rig.pass();
    EXPECT_TRUE(marked()) << "the time did not change";
    request_refresh(app());
    rig.pass();
    EXPECT_EQ(cells(22, 28, 2), drawn) << "a refresh draws it again";
    mark();
    draw_frame(app());
    rig.pass();
    EXPECT_EQ(cells(22, 28, 2), drawn) << "so does a frame drawn afresh";
    mark();
    rig.input.keys.push_back("t");
    rig.pass();
    EXPECT_FALSE(marked()) << "the time display changed";
    app().player.current_track = 1;
    play_current(app());
    rig.pass();
    mark();
    rig.clock.advance(2);
    rig.pass();
    EXPECT_FALSE(marked()) << "the time moved on";
}

TEST_F(PanelTest, FullScreenShowsHelpInsteadOfTheClockAndNoPanel) {
    rig.input.keys.push_back("f");
    rig.pass();
    EXPECT_EQ(cells(1, 73, 8), "H=Help  ");
    for (int row = 21; row <= 25; ++row) EXPECT_EQ(cells(row, 1, 80), std::string(80, ' ')) << row;
    EXPECT_EQ(app().layout.work_rows, 22);
}

TEST_F(PanelTest, VolumeAboveRangeShowsAs99AndOddModesShowTheirNames) {
    app().player.volume = 100;
    app().player.repeat_mode = REPEAT_AB;
    app().player.display_mode = MODE_MIXER;
    refresh_panel(app());
    EXPECT_EQ(cells(24, 59, 22), "Volume(99) Repeat(A-B)");
    EXPECT_EQ(cells(25, 73, 7), "       ");
}

TEST(PanelNoDisc, ShowsNoDiscInTheLargeFontAndNoTrackTitle) {
    TestRig rig("empty");
    rig.start();
    rig.pass();
    // Something of "No" stands in columns 7..19 and of "Disc" from 28, in light grey.
    bool any_no = false, any_disc = false;
    for (int row = 22; row <= 25; ++row) {
        for (int c = 7; c <= 19; ++c) any_no |= screen_cell(rig.app->screen, row, c).code() != ' ';
        for (int c = 28; c <= 58; ++c) any_disc |= screen_cell(rig.app->screen, row, c).code() != ' ';
    }
    EXPECT_TRUE(any_no);
    EXPECT_TRUE(any_disc);
    EXPECT_EQ(screen_cell(rig.app->screen, 22, 7).attr & 15, 7);
    EXPECT_EQ(rig.row(2).substr(7, 10), std::string(10, ' '));
}

TEST(PanelHeight, AnAlternateHeightTheTerminalLacksStaysAt25Lines) {
    TestRig rig("empty");
    rig.display.rows_available = 25;
    rig.start();
    rig.app->settings.numeric[SET_VIDEO].value = 2;
    rig.app->player.alt_video = 1;
    EXPECT_THROW(set_screen_height(*rig.app), TrapError);
    EXPECT_EQ(rig.app->layout.screen_lines, 25);
    EXPECT_EQ(rig.app->layout.panel_row, 21);
    EXPECT_EQ(rig.app->screen.rows, 25);
}

TEST(PanelHeight, FiftyLinesMoveThePanelDown) {
    TestRig rig("empty");
    rig.start();
    rig.app->settings.numeric[SET_VIDEO].value = 2;
    rig.app->player.alt_video = 1;
    set_screen_height(*rig.app);
    EXPECT_EQ(rig.app->layout.panel_row, 46);
    EXPECT_EQ(rig.app->layout.work_rows, 42);
    EXPECT_EQ(rig.row(50).substr(58, 22), "H=Help M=Mode(PlayLst)");
}


TEST(PanelHeight, AFontFilesCommandsRunQuietlyAsProgramsForEachHeight) {
    TestRig rig("empty");
    rig.input.keys = {"Y", "Y"};  // each command is allowed once
    // Word splitting as a shell does it, and é carried as UTF-8 to the program.
    rig.write_file("tunedek.fnt", " 1 , 1 ,load25 'my fonts/f\xC3\xA9.psf' $HOME;x,load50 -h 50\r\n\"x\"\r\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(rig.dir);
    rig.start();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(rig.app->font.from_file);
    const std::vector<std::string> normal = {"load25", "my fonts/f\xC3\xA9.psf", "$HOME;x"};
    ASSERT_FALSE(rig.commands.commands.empty());
    EXPECT_EQ(rig.commands.commands.back(), normal);
    EXPECT_TRUE(rig.commands.quiet.back());
    rig.app->settings.numeric[SET_VIDEO].value = 2;
    rig.app->player.alt_video = 1;
    set_screen_height(*rig.app);
    EXPECT_EQ(rig.commands.commands.back(), (std::vector<std::string>{"load50", "-h", "50"}));
    EXPECT_TRUE(rig.commands.quiet.back());
}

TEST(PanelHeight, TheBuiltInFontAndEmptyCommandsRunNothing) {
    TestRig rig("empty");
    rig.start();
    rig.commands.commands.clear();
    // Commands that did not come from a file are never run.
    rig.app->font.normal_command = "rm -rf stuff";
    set_screen_height(*rig.app);
    rig.app->font.from_file = true;
    rig.app->font.normal_command = "   ";
    set_screen_height(*rig.app);
    EXPECT_TRUE(rig.commands.commands.empty());
}

TEST_F(PanelTest, TheStepCounterTakesThreeDigitsFromTheHundredthStep) {
    std::vector<int16_t> steps;
    rig.use_playlist({});
    PlayList& list = app().playlist;
    for (int k = 1; k <= 100; ++k) list.steps[static_cast<size_t>(k)] = static_cast<int16_t>((k - 1) % 12 + 1);
    list.step_count = 100;
    const std::pair<int16_t, const char*> cases[] = {{100, "Stp100"}, {99, "Stp99 "}, {7, "Stp 7 "}};
    for (const auto& [step, want] : cases) {
        list.current_step = step;
        p().redraw = true;
        rig.pass();
        EXPECT_EQ(cells(24, 1, 6), want) << step;
    }
    list.programmed = false;
    p().redraw = true;
    rig.pass();
    EXPECT_EQ(cells(24, 1, 6), "      ");
}

TEST_F(PanelTest, AnOpenTrayShowsOpenAndNoTitlesUntilTheDiscIsBack) {
    rig.write_file("CD218267.CD", "Evening Songs\r\nDusk\r\n");
    app().disc.idnum.clear();
    rig.pass(2);
    ASSERT_EQ(cells(1, 8, 13), "Evening Songs");
    rig.input.keys.push_back("X");
    rig.pass(3);
    EXPECT_EQ(cells(2, 73, 8), "OPEN    ");
    EXPECT_EQ(attr(2, 73), 14);
    EXPECT_EQ(cells(1, 8, 64), std::string(64, ' '));
    EXPECT_EQ(cells(2, 8, 64), std::string(64, ' '));
    EXPECT_EQ(cells(23, 59, 22), "Disc(  :  ) * Drive(D)");
    EXPECT_EQ(cells(22, 70, 11), "% of   :  )");
    EXPECT_EQ(screen_cell(app().screen, 22, 59).glyph(), "\u25A0");  // the small block, as drawn by code
    // A full redraw shows no disc's length either.
    request_refresh(app());
    draw_frame_cleared(app());
    rig.pass();
    EXPECT_EQ(cells(1, 8, 64), std::string(64, ' '));
    EXPECT_EQ(cells(23, 59, 11), "Disc(  :  )");
    EXPECT_EQ(cells(2, 73, 8), "OPEN    ");
    rig.input.keys.push_back("X");
    rig.pass(3);
    EXPECT_EQ(cells(2, 73, 8), "STOPPED ");
    EXPECT_EQ(cells(1, 8, 13), "Evening Songs");
    EXPECT_EQ(cells(2, 8, 4), "Dusk");
    EXPECT_EQ(cells(23, 59, 11), "Disc(48:30)");
}

TEST_F(PanelTest, AWideFontKeepsLeftOfTheLabelsAndTheNextFontLeavesNothingOfIt) {
    // Glyphs of 8 columns: "00:0" would end on column 59, where the labels begin.
    std::string wide = "4,95,,\r\n";
    for (int k = 0; k < 95 * 4; ++k) wide += "\"XXXXXXXX\"\r\n";
    load_big_font(app().font, rig.write_file("wide.fnt", wide));
    request_refresh(app());
    rig.pass();
    for (int row = 22; row <= 25; ++row) {
        EXPECT_EQ(cells(row, 28, 24), std::string(24, 'X')) << row;
        EXPECT_EQ(cells(row, 52, 7), std::string(7, ' ')) << row;
        EXPECT_EQ(cells(row, 7, 8), std::string(8, 'X')) << row;
        EXPECT_EQ(cells(row, 15, 5), std::string(5, ' ')) << row;
    }
    EXPECT_EQ(cells(23, 59, 22), "Disc(48:30) * Drive(D)");
    EXPECT_EQ(cells(24, 59, 22), "Volume(99) Repeat(---)");
    // The built-in font is narrower: the wide one's cells go when it is drawn.
    load_big_font(app().font, "");
    request_refresh(app());
    rig.pass();
    for (int row = 22; row <= 25; ++row)
        for (int column = 1; column <= 58; ++column)
            EXPECT_NE(screen_cell(app().screen, row, column).code(), 'X') << row << "," << column;
}

TEST(PanelHeight, AFontOutsideTheSettingsFolderRunsItsCommandOnlyOnceAllowed) {
    DialogRig d("empty");
    TestRig& rig = d.rig;
    rig.write_file("tunedek.fnt", " 1 , 1 ,setfont big.psf,setfont small.psf\r\n\"x\"\r\n");
    std::string asked;
    d.input.on_wait = [&] {
        for (int row = 4; row <= 8 && asked.empty(); ++row)
            if (d.row(row).find("This font runs") != std::string::npos) asked = d.row(row) + d.row(row + 1);
    };
    d.input.keys = {"", "N"};
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(rig.dir);
    d.start();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(rig.commands.commands.empty());
    EXPECT_NE(asked.find("This font runs `setfont big.psf` when the screen changes height. Allow? Y/N"),
              std::string::npos)
        << asked;
    // A no holds for the run: the same command is not asked about again.
    set_screen_height(*d.app);
    EXPECT_TRUE(rig.commands.commands.empty());
    // Another command of the file is asked about on its own; a yes runs it and is remembered.
    d.app->settings.numeric[SET_VIDEO].value = 2;
    d.app->player.alt_video = 1;
    d.input.keys = {"Y"};
    set_screen_height(*d.app);
    ASSERT_EQ(rig.commands.commands.size(), 1u);
    EXPECT_EQ(rig.commands.commands[0], (std::vector<std::string>{"setfont", "small.psf"}));
    EXPECT_TRUE(std::filesystem::exists(rig.dir / "config" / "tunedek" / "font-commands.allowed"));

    // The next run asks again about the command refused, and not about the one allowed.
    // A script that runs out throws: a question asked again cannot wait for ever.
    DialogRig next("empty");
    next.start();
    next.app->settings.folder = d.app->settings.folder;  // the same user's
    load_big_font(next.app->font, (rig.dir / "tunedek.fnt").string());
    next.input.keys = {"N"};
    set_screen_height(*next.app);
    EXPECT_TRUE(next.input.keys.empty());
    EXPECT_TRUE(next.rig.commands.commands.empty());
    next.app->settings.numeric[SET_VIDEO].value = 2;
    next.app->player.alt_video = 1;
    set_screen_height(*next.app);
    EXPECT_EQ(next.rig.commands.commands.size(), 1u);
    // The same command in another file is that file's to be allowed.
    std::filesystem::create_directories(rig.dir / "other");
    std::filesystem::copy(rig.dir / "tunedek.fnt", rig.dir / "other" / "tunedek.fnt");
    load_big_font(next.app->font, (rig.dir / "other" / "tunedek.fnt").string());
    next.input.keys = {"N"};
    set_screen_height(*next.app);
    EXPECT_TRUE(next.input.keys.empty());
    EXPECT_EQ(next.rig.commands.commands.size(), 1u);
}

TEST(PanelHeight, AFontInTheUsersSettingsFolderRunsItsCommandUnasked) {
    TestRig rig("empty");
    std::filesystem::create_directories(rig.dir / "config" / "tunedek");
    rig.write_file("config/tunedek/tunedek.fnt", " 1 , 1 ,setfont mine.psf,\r\n\"x\"\r\n");
    rig.start();
    load_big_font(rig.app->font, (rig.dir / "config" / "tunedek" / "tunedek.fnt").string());
    rig.commands.commands.clear();
    set_screen_height(*rig.app);
    ASSERT_EQ(rig.commands.commands.size(), 1u);
    EXPECT_EQ(rig.commands.commands[0], (std::vector<std::string>{"setfont", "mine.psf"}));
}
