#include "library/printing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/cp437.hpp"
#include "library/catalog.hpp"
#include "support/clocked_input.hpp"

namespace {
struct PrintingTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
        app().disc.disc_title = "Evening Songs";
        for (int t = 1; t <= 12; ++t) app().disc.track_titles[static_cast<size_t>(t)] = "Song " + std::to_string(t);
        app().disc.track_titles[3] = "Frère Jacques";
    }
    App& app() { return *d.app; }
    std::string printed() {
        std::ifstream in(d.rig.dir / "printer.out", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    int row_holding(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (d.row(row).find(text) != std::string::npos) return row;
        return 0;
    }
};

const char* const DISC_LISTING =
    "Evening Songs\r\n"
    "================================================================================\r\n"
    " 1.  04:08 - Song 1\r\n"
    " 2.  03:34 * Song 2\r\n"
    " 3.  03:17 - Fr\xC3\xA8re Jacques\r\n"
    " 4.  04:17 - Song 4\r\n"
    " 5.  03:41 - Song 5\r\n"
    " 6.  03:39 - Song 6\r\n"
    " 7.  03:32 - Song 7\r\n"
    " 8.  03:46 - Song 8\r\n"
    " 9.  04:44 - Song 9\r\n"
    "10.  04:25 - Song 10\r\n"
    "11.  04:11 * Song 11\r\n"
    "12.  05:10 - Song 12\r\n"
    "\r\n"
    "Total time: 48:30   ( 218267 frames )\r\n"
    "\r\n"
    "Tracks marked '*' have lyrics.\r\n"
    "\f";
}  // namespace

TEST_F(PrintingTest, TheDiscListingByteForByte) {
    app().disc.has_lyrics[2] = app().disc.has_lyrics[11] = 1;
    app().disc.track_titles[3] = "Fr\u00E8re Jacques";
    EXPECT_EQ(listing_bytes(disc_info_listing(app())), DISC_LISTING);
    // Without lyrics there is no footnote.
    app().disc.has_lyrics[2] = app().disc.has_lyrics[11] = 0;
    const std::string plain = listing_bytes(disc_info_listing(app()));
    EXPECT_EQ(plain.substr(plain.size() - 40), "Total time: 48:30   ( 218267 frames )\r\n\f");
}

TEST_F(PrintingTest, TheLyricsListingByteForByte) {
    app().player.current_track = 2;
    app().lyrics.text[1] = "Are you sleep-ing";
    app().lyrics.text[2] = "";
    app().lyrics.text[3] = "Bro-ther John \x0E";
    app().lyrics.count = 3;
    EXPECT_EQ(listing_bytes(lyrics_listing(app())),
              "Track  : Song 2\r\n"
              "From CD: Evening Songs\r\n"
              "================================================================================\r\n"
              "Are you sleep-ing\r\n"
              "\r\n"
              "Bro-ther John \xE2\x99\xAB\r\n"
              "\f");
}

TEST_F(PrintingTest, TheCatalogListingByteForByte) {
    d.rig.write_file("CD218267.CD", "Evening Songs\r\n");
    d.rig.write_file("CD100000.CD", "Morning\r\n");
    scan_catalog(app());
    sort_catalog(app());  // by name: CD100000 first
    // Each line numbered by its place in the list as sorted, not by its entry number.
    EXPECT_EQ(listing_bytes(catalog_listing(app())),
              "12-22-2026         Catalog of Discs \r\n"
              "================================================================================\r\n"
              "  1. CD100000.CD   Morning\r\n"
              "  2. CD218267.CD   Evening Songs\r\n"
              "\f");
}

TEST_F(PrintingTest, TheQuestionThenTheListingToThePrinter) {
    app().player.display_mode = MODE_CD_INFO;
    bool asked = false;
    d.input.on_wait = [&] { asked = asked || (row_holding("Are you sure you want to print the  CDInfo?") > 0); };
    d.input.keys = {"", "Y"};
    print_command(app());
    EXPECT_TRUE(asked);
    EXPECT_EQ(printed().substr(0, 15), "Evening Songs\r\n");
    EXPECT_EQ(printed().back(), '\f');
    // No: nothing more is printed.
    d.input.keys = {"N"};
    const std::string before = printed();
    print_command(app());
    EXPECT_EQ(printed(), before);
}

TEST_F(PrintingTest, APrinterNotReadyCanBeRetried) {
    app().player.display_mode = MODE_CD_INFO;
    std::filesystem::remove(d.rig.dir / "printer.out");
    std::filesystem::create_directory(d.rig.dir / "printer.out");  // the printer cannot take it
    bool offered = false;
    d.input.on_wait = [&] {
        if (row_holding("The printer is not ready!") == 0) return;
        offered = true;
        std::filesystem::remove(d.rig.dir / "printer.out");  // switched on while the question waits
    };
    d.input.keys = {"Y", "", "R"};
    print_command(app());
    EXPECT_TRUE(offered);
    EXPECT_EQ(printed().substr(0, 15), "Evening Songs\r\n");
}

TEST_F(PrintingTest, LyricsWithoutRealLinesAndOtherViewsPrintNothingAndAskNothing) {
    app().lyrics.text[1] = "Lyrics not available (CD218267.T01)";
    app().lyrics.count = 2;
    for (int16_t mode : {MODE_LYRICS, MODE_KARAOKE, MODE_TRACK, MODE_CONFIG}) {
        app().player.display_mode = mode;
        print_command(app());  // any question would wait for a key the script lacks
    }
    EXPECT_FALSE(std::filesystem::exists(d.rig.dir / "printer.out"));
}
