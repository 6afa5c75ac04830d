#include "views/playlist_view.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "support/view_fixtures.hpp"

namespace {
const std::string BARS(4, static_cast<char>(220));

struct PlayListGridTest : ::testing::Test {
    ViewRig v;
    PlayerState& p = v.player();
    PlayList& list = v.app().playlist;
    void SetUp() override {
        p.display_mode = MODE_PLAYLIST;
        p.current_track = 5;
    }
    // Attribute of a cell's top (bars) and bottom (number) row.
    uint8_t top_attr(int k) { return v.attr(4 + 2 * ((k - 1) / 15), 4 + 5 * ((k - 1) % 15)); }
    uint8_t bottom_attr(int k) { return v.attr(5 + 2 * ((k - 1) / 15), 4 + 5 * ((k - 1) % 15)); }
    std::string top(int k) { return v.cells(4 + 2 * ((k - 1) / 15), 4 + 5 * ((k - 1) % 15), 4); }
    std::string bottom(int k) { return v.cells(5 + 2 * ((k - 1) / 15), 4 + 5 * ((k - 1) % 15), 4); }
};
}  // namespace

TEST_F(PlayListGridTest, OneCellPerTrackWithTheCurrentTrackInRed) {
    v.app().disc.has_lyrics[3] = 1;
    v.draw_pass();
    for (int k = 1; k <= 12; ++k) {
        const uint8_t colour = k == 5 ? 4 : 1;
        EXPECT_EQ(top(k), BARS) << k;
        EXPECT_EQ(top_attr(k), colour) << k;                 // the cell colour on black
        EXPECT_EQ(bottom_attr(k), 0x0F | colour << 4) << k;  // white on the cell colour
    }
    EXPECT_EQ(bottom(1), "  1 ");
    EXPECT_EQ(bottom(3), "  3.");  // the track has lyrics
    EXPECT_EQ(bottom(12), " 12 ");
    EXPECT_EQ(v.cells(4, 3, 1), " ");                   // the grid starts at column 4
    EXPECT_EQ(v.cells(4, 64, 4), std::string(4, ' '));  // there is no cell 13
    EXPECT_EQ(v.cells(6, 4, 4), std::string(4, ' '));
}

TEST_F(PlayListGridTest, FifteenCellsToALineAndNinetyNineTracksOnSevenLines) {
    ViewRig many(even_disc(99, 20));
    many.player().current_track = 99;
    many.draw_pass();
    // Cell 15 ends the first line at columns 74-77, cell 16 opens the second.
    EXPECT_EQ(many.cells(5, 74, 4), " 15 ");
    EXPECT_EQ(many.cells(5, 79, 2), "  ");
    EXPECT_EQ(many.cells(7, 4, 4), " 16 ");
    EXPECT_EQ(many.cells(6, 4, 4), BARS);
    // Cell 99: line 7 (rows 16-17), column 4 + 5 * 8.
    EXPECT_EQ(many.cells(17, 44, 4), " 99 ");
    EXPECT_EQ(many.attr(17, 44), 0x4F);
    EXPECT_EQ(many.cells(16, 49, 4), std::string(4, ' '));
    EXPECT_EQ(many.cells(18, 4, 4), std::string(4, ' '));
}

TEST_F(PlayListGridTest, ProgrammedPlayShowsTheStepsAndTwoEmptyCellsWithTheMarker) {
    v.app().disc.track_titles[7] = "Seventh";
    v.app().disc.has_lyrics[7] = 1;
    list.programmed = true;
    list.steps[1] = 7;
    list.steps[2] = 0;
    list.steps[3] = 2;
    list.step_count = 3;
    list.current_step = 2;
    list.marker = 4;      // one past the last step
    v.mark(4, 29, BARS);  // where a sixth cell would be
    v.draw_pass();
    EXPECT_EQ(bottom(1), "  7.");
    EXPECT_EQ(bottom_attr(1), 0x1F);
    EXPECT_EQ(bottom(2), "    ");  // a pause
    EXPECT_EQ(bottom_attr(2), 0x4F);
    EXPECT_EQ(top_attr(2), 0x04);
    EXPECT_EQ(bottom(3), "  2 ");
    EXPECT_EQ(bottom_attr(3), 0x1F);
    // Cells 4 and 5 are black and empty; the marker bar lies on the first of them.
    EXPECT_EQ(top(4), BARS);
    EXPECT_EQ(top_attr(4), 0x0E);
    EXPECT_EQ(top_attr(5), 0x00);
    EXPECT_EQ(bottom(4), "    ");
    EXPECT_EQ(bottom_attr(4), 0x0F);
    EXPECT_EQ(top_attr(6), 0x07);  // cell 6 is not drawn
    // The hint two rows above the bottom of the work area.
    std::string want = "To add/insert at marker enter a 2-digit track number...";
    want.resize(70, ' ');
    EXPECT_EQ(v.cells(19, 4, 70), want);
    EXPECT_EQ(v.attr(19, 4), 0x07);
}

TEST_F(PlayListGridTest, TheHintNamesTheStepAtTheMarker) {
    v.app().disc.track_titles[7] = "Seventh";
    list.programmed = true;
    list.steps[1] = 7;
    list.steps[2] = 0;
    list.step_count = 2;
    list.current_step = 1;
    const std::pair<int16_t, std::string> cases[] = {{1, "Step 1; Seventh"}, {2, "Step 2; (PAUSE)"}};
    for (const auto& [marker, text] : cases) {
        list.marker = marker;
        p.redraw = true;
        v.draw_pass();
        std::string want = text;
        want.resize(70, ' ');
        EXPECT_EQ(v.cells(19, 4, 70), want) << marker;
        EXPECT_EQ(top_attr(marker), 0x0E) << marker;
        EXPECT_EQ(top_attr(3 - marker), marker == 1 ? 0x01 : 0x04) << marker;
    }
}

TEST_F(PlayListGridTest, ALongTitleIsCutToTheHintWidth) {
    v.app().disc.track_titles[7] = std::string(100, 'x');
    list.programmed = true;
    list.steps[1] = 7;
    list.step_count = 1;
    list.marker = 1;
    v.mark(19, 74, "\xFE");
    v.draw_pass();
    EXPECT_EQ(v.cells(19, 4, 10), "Step 1; xx");
    EXPECT_EQ(v.cells(19, 73, 1), "x");
    EXPECT_EQ(v.ch(19, 74), 254);
}

TEST_F(PlayListGridTest, AFullPlayListStaysInsideTheWorkArea) {
    list.programmed = true;
    for (int k = 1; k <= 100; ++k) list.steps[static_cast<size_t>(k)] = static_cast<int16_t>(k % 12 + 1);
    list.step_count = 100;
    list.marker = 101;
    v.draw_pass();
    // Cells 101 and 102 are the black ones, on line 7 at columns 54 and 59.
    EXPECT_EQ(top_attr(101), 0x0E);
    EXPECT_EQ(top_attr(102), 0x00);
    EXPECT_EQ(v.cells(16, 54, 4), BARS);
    EXPECT_EQ(v.cells(1, 2, 6), "DISC: ");
    EXPECT_EQ(v.cells(21, 1, 3), "<|O");
}

TEST_F(PlayListGridTest, AShorterListLeavesNoCellOfTheLongerOneBehind) {
    list.programmed = true;
    for (int k = 1; k <= 20; ++k) list.steps[static_cast<size_t>(k)] = static_cast<int16_t>(k % 12 + 1);
    list.step_count = 20;
    list.marker = 21;
    v.draw_pass();
    EXPECT_EQ(bottom(20), "  9 ");
    list.step_count = 0;  // C: the list is empty now
    list.marker = 1;
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(top_attr(1), 0x0E);  // the marker on the first of the two empty cells
    for (int k = 3; k <= 22; ++k) {
        EXPECT_EQ(top(k), "    ") << k;
        EXPECT_EQ(bottom(k), "    ") << k;
    }
    list.programmed = false;  // G: the tracks again, and no hint under them
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(bottom(12), " 12 ");
    EXPECT_EQ(bottom(13), "    ");
    EXPECT_EQ(v.cells(19, 4, 70), std::string(70, ' '));
}

TEST_F(PlayListGridTest, RedrawsOnlyWhenAskedOrWhenTheTrackChanges) {
    v.draw_pass();
    v.mark(5, 4, "xxxx");
    v.draw_pass();
    EXPECT_EQ(bottom(1), "xxxx");  // nothing changed: nothing drawn
    p.current_track = 6;
    v.draw_pass();
    EXPECT_EQ(bottom(1), "  1 ");
    EXPECT_EQ(bottom_attr(6), 0x4F);
    EXPECT_EQ(bottom_attr(5), 0x1F);
    v.mark(5, 4, "xxxx");
    p.redraw = true;
    v.draw_pass();
    EXPECT_EQ(bottom(1), "  1 ");
}

TEST_F(PlayListGridTest, ArrowsWithAMouse) {
    p.mouse_present = true;
    v.draw_pass();
    EXPECT_EQ(v.ch(4, 1), 24);
    EXPECT_EQ(v.ch(5, 1), 25);
}

TEST_F(PlayListGridTest, CellUnderAScreenPosition) {
    struct Case {
        int row, column;
        int16_t cell;
    };
    const Case cases[] = {{4, 4, 1},  {5, 7, 1},  {4, 8, 0}, {4, 9, 2}, {6, 4, 16},   {5, 77, 15},
                          {5, 78, 0}, {4, 79, 0}, {3, 4, 0}, {4, 3, 0}, {17, 44, 99}, {21, 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(playlist_cell_at(v.app(), c.row, c.column), c.cell) << c.row << "," << c.column;
}
