#include "views/catalog_view.hpp"

#include <gtest/gtest.h>

#include "library/catalog.hpp"
#include "support/view_fixtures.hpp"
#include "tui/input.hpp"

namespace {
// The twelve-track disc is 218267; its track 3 has lyrics, and another disc has files too.
struct CatalogViewTest : ::testing::Test {
    ViewRig v;
    void SetUp() override {
        v.rig.write_file("CD218267.CD", "Evening Songs\r\n");
        v.rig.write_file("CD218267.T03", "; TITLE: Lullaby\r\n");
        v.rig.write_file("CD100000.T03", "; TITLE: Elsewhere\r\n");
        v.rig.write_file("CD\x01\x1b[2J\x07.T03", "; TITLE: \x1b]0;owned\x07\r\n");
        v.app().catalog.catalog_type = 3;
        v.player().current_track = 3;
        v.player().shown_track = 3;
        v.player().display_mode = MODE_CATALOG;
        v.draw_pass();
        sort_catalog(v.app());  // by file name: a known order
        v.draw_pass();
    }
    // The row of the entry naming `name`.
    int row_of(const std::string& name) {
        for (int row = 4; row < 21; ++row)
            if (v.cells(row, 8, static_cast<int>(name.size())) == name) return row;
        return 0;
    }
};
}  // namespace

TEST_F(CatalogViewTest, TheCurrentDiscIsWhiteAndTheCurrentTracksLyricsYellow) {
    const int disc = row_of("CD218267.CD"), lyrics = row_of("CD218267.T03"), other = row_of("CD100000.T03");
    ASSERT_GT(disc * lyrics * other, 0);
    EXPECT_EQ(v.cells(disc, 1, 3), "  0");
    EXPECT_EQ(v.attr(disc, 10) & 0x0F, 15);
    EXPECT_EQ(v.attr(lyrics, 10) & 0x0F, 14);
    EXPECT_EQ(v.attr(other, 10) & 0x0F, 7);
    EXPECT_EQ(v.cells(lyrics, 22, 9), "__Lullaby");
}

TEST_F(CatalogViewTest, TheSortMarkStandsLeftOfTheSortedColumnOnTheTopRow) {
    EXPECT_EQ(v.ch(4, 7), 16);
    EXPECT_EQ(v.attr(4, 7) & 0x0F, 14);
    sort_catalog(v.app());
    v.draw_pass();
    EXPECT_EQ(v.ch(4, 21), 16);
}

TEST_F(CatalogViewTest, ItDrawsOnlyWhenAskedAndTheTopEntryMoved) {
    v.mark(5, 3);
    v.player().redraw = true;  // asked, but the top entry is where it was
    v.draw_pass();
    EXPECT_EQ(v.ch(5, 3), 0xFE);
    catalog_key(v.app(), SCAN_DOWN);
    v.draw_pass();
    EXPECT_NE(v.ch(5, 3), 0xFE);
}

TEST_F(CatalogViewTest, NoNameOrTitleReachesTheScreenAsAControlByte) {
    const int row = row_of(std::string("CD\x01\x1b[2J\x07.T03"));
    ASSERT_GT(row, 0);
    for (int r = 1; r <= 25; ++r)
        for (unsigned char c : screen_row_utf8(v.app().screen, r)) EXPECT_GE(c, 0x20) << "row " << r;
}

TEST_F(CatalogViewTest, AnEmptyListSaysWhyBelowTheSortMark) {
    v.player().data_path = v.rig.dir.string() + "/gone/";
    next_catalog_type(v.app());
    v.draw_pass();
    EXPECT_EQ(v.app().lyrics.count, 0);
    EXPECT_NE(screen_row_utf8(v.app().screen, 4).find("No such file or directory"), std::string::npos);
}
