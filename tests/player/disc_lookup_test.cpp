#include "player/disc_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/app.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "player/main_loop.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"
#include "support/fake_net.hpp"
#include "support/lookup_fixtures.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
constexpr const char* THREE_TRACKS = "00:02:00\n03:22:00\n06:42:00\nleadout 10:02:00\n";


const FixtureRelease ALBUM = {"Found Album", "Found Band", "2001-02-03", "DE", "CD", {"Uno", "Guest / Dos", "Tres"}};


struct LookupTest : ::testing::Test {
    FakeNet net;
    TestRig rig{"{dir}/three.disc"};
    void start(const std::string& lookup = "on") {
        rig.write_file("three.disc", THREE_TRACKS);
        rig.lookup = lookup;
        rig.net = &net;
        rig.start();
    }
    App& app() { return *rig.app; }
    std::string mb_part() { return "/ws/2/discid/" + app().disc.musicbrainz_id; }
    std::filesystem::path info_file() { return rig.dir / library_file_name(app().disc, ".CD"); }
    std::string title_row() { return rig.cells(1, 8, 64); }
};
}  // namespace

TEST_F(LookupTest, FillsAnUnknownDiscFromTheAnswerAndWritesItsFileAtOnce) {
    start();
    net.hold = true;
    net.answer(mb_part(), 200, musicbrainz_answer(app().disc.musicbrainz_id, {ALBUM}));
    rig.pass();
    ASSERT_EQ(net.urls.size(), 1u);
    EXPECT_NE(net.urls[0].find("/ws/2/discid/" + app().disc.musicbrainz_id + "?inc=recordings+artist-credits"),
              std::string::npos);
    EXPECT_EQ(title_row().substr(0, 13), "Looking up...");
    rig.pass(3);
    EXPECT_EQ(title_row().substr(0, 13), "Looking up...");  // the player goes on while it waits
    net.hold = false;
    rig.pass();
    EXPECT_EQ(app().disc.disc_title, "Found Band / Found Album");
    EXPECT_EQ(title_row().substr(0, 24), "Found Band / Found Album");
    EXPECT_EQ(app().disc.track_titles[2], "Guest / Dos");
    EXPECT_EQ(file_bytes(info_file()), "Found Band / Found Album\r\nUno\r\nGuest / Dos\r\nTres\r\n  1  2  3\r\n");
    // The next start reads the file and asks MusicBrainz nothing (LRCLIB may be asked for lyrics).
    identify_disc(app());
    rig.pass(3);
    EXPECT_EQ(std::count_if(net.urls.begin(), net.urls.end(),
                            [](const std::string& url) { return url.find("/ws/2/") != std::string::npos; }),
              1);
}

TEST_F(LookupTest, SaysOnceThatALookupFailedAndLeavesTheDiscUnknown) {
    start();
    net.answer("/ws/2/discid/", 0, "", "no answer within 5 s");
    net.answer("cddb.cgi", 0, "", "no answer within 5 s");
    rig.pass(2);
    EXPECT_EQ(title_row().substr(0, 50), "Lookup failed: MusicBrainz: no answer within 5 s  ");
    EXPECT_EQ(app().disc.disc_title, default_disc_title(app().disc));
    rig.clock.advance(LOOKUP_NOTE_SECONDS + 0.1);
    rig.pass();
    EXPECT_EQ(title_row().substr(0, 11), "CD" + app().disc.idnum + ".CD");
    // Neither the next passes nor a reload of the same disc ask again.
    rig.input.keys.push_back("L");
    rig.pass(3);
    EXPECT_EQ(net.urls.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(info_file()));
}

TEST_F(LookupTest, AsksNobodyForADiscWithTitlesOrWithLookupsOff) {
    start("off");
    rig.pass(3);
    EXPECT_TRUE(net.urls.empty());
    rig.input.keys.push_back("K");
    rig.pass();
    EXPECT_TRUE(net.urls.empty());
    EXPECT_EQ(title_row().substr(0, 11), "Lookups are");

    TestRig titled{"{dir}/three.disc"};
    titled.write_file("three.disc", THREE_TRACKS);
    titled.write_file("CD045000.CD", "Typed Title\r\n");
    titled.lookup = "on";
    titled.net = &net;
    titled.start();
    titled.pass(3);
    EXPECT_EQ(titled.app->disc.idnum, "045000");
    EXPECT_TRUE(net.urls.empty());
}

TEST_F(LookupTest, KeepsWhatTheUserTypedWhileTheAnswerWasOnItsWay) {
    start();
    net.hold = true;
    net.answer(mb_part(), 200, musicbrainz_answer(app().disc.musicbrainz_id, {ALBUM}));
    rig.pass();
    app().disc.track_titles[1] = "Typed meanwhile";
    net.hold = false;
    rig.pass();
    EXPECT_EQ(app().disc.track_titles[1], "Typed meanwhile");
    EXPECT_EQ(app().disc.disc_title, default_disc_title(app().disc));
    EXPECT_EQ(title_row().substr(0, 20), "Titles found, but th");
    EXPECT_FALSE(std::filesystem::exists(info_file()));
}

TEST_F(LookupTest, DropsTheLookupOfADiscThatLeftTheDrive) {
    start();
    net.hold = true;
    rig.pass();
    ASSERT_EQ(net.urls.size(), 1u);
    rig.input.keys.push_back("X");  // the tray opens
    rig.pass(2);
    EXPECT_EQ(net.forgotten, (std::vector<uint64_t>{1}));
    EXPECT_EQ(app().lookup.stage, LOOKUP_IDLE);
}

namespace {
struct ChooserTest : ::testing::Test {
    FakeNet net;
    DialogRig d{"{dir}/three.disc"};
    std::vector<std::string> seen;  // rows 5 to 8 at the chooser's first wait
    void start(const std::string& info_file = "") {
        d.rig.write_file("three.disc", THREE_TRACKS);
        if (!info_file.empty()) d.rig.write_file("CD045000.CD", info_file);
        d.rig.lookup = "on";
        d.rig.net = &net;
        d.input.keys = {""};
        d.start();
        FixtureRelease us = ALBUM, japan = ALBUM, remaster = ALBUM;
        us.country = "US";
        japan.country = "JP";
        japan.tracks[0] = "Uno (Bonus Mix)";
        remaster.date = "2015";
        net.answer("/ws/2/discid/", 200, musicbrainz_answer(d.app->disc.musicbrainz_id, {us, japan, remaster}));
        d.input.on_wait = [this] {
            if (seen.empty())
                for (int row = 4; row <= 8; ++row) seen.push_back(d.row(row));
        };
    }
    void pass() { main_loop_pass(*d.app); }
};
}  // namespace

TEST_F(ChooserTest, OffersTheReleasesAndTakesTheOneChosen) {
    start();
    d.input.keys = {"", "", extended_key(SCAN_DOWN), "\r", ""};
    pass();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_NE(seen[0].find("Several releases match this disc."), std::string::npos) << seen[0];
    EXPECT_NE(seen[3].find("JP"), std::string::npos);
    EXPECT_NE(seen[4].find("2015"), std::string::npos);
    EXPECT_EQ(d.app->disc.track_titles[1], "Uno (Bonus Mix)");
    EXPECT_TRUE(std::filesystem::exists(d.rig.dir / "CD045000.CD"));
}

TEST_F(ChooserTest, LookingUpByHandAsksBeforeReplacingTitles) {
    start("Typed Title\r\nTyped One\r\n");
    d.input.keys = {"K", "", "3", "", "N", ""};
    pass();
    EXPECT_EQ(d.app->disc.disc_title, "Typed Title");
    EXPECT_EQ(d.app->disc.track_titles[1], "Typed One");
    d.input.keys = {"K", "", "3", "", "Y", ""};
    d.app->lookup.musicbrainz_last = -1e9;  // past MusicBrainz's one request a second
    pass();
    EXPECT_EQ(d.app->disc.disc_title, "Found Band / Found Album");
    EXPECT_EQ(d.app->disc.track_titles[1], "Uno");
    EXPECT_EQ(file_bytes(d.rig.dir / "CD045000.CD").substr(0, 26), "Found Band / Found Album\r\n");
}

TEST(LookupSave, ALibraryThatCannotBeWrittenKeepsTheTitlesForTheRunAndWSavesThemLater) {
    FakeNet net;
    DialogRig d{"{dir}/three.disc"};
    d.rig.write_file("three.disc", THREE_TRACKS);
    d.rig.lookup = "on";
    d.rig.net = &net;
    d.input.keys = {""};
    d.start();
    App& app = *d.app;
    const std::string library = app.player.data_path;
    app.player.data_path = (d.rig.dir / "not-there" / "").string();
    net.answer("/ws/2/discid/", 200, musicbrainz_answer(app.disc.musicbrainz_id, {ALBUM}));
    // No report comes up by itself, and no question.
    d.input.keys = {"", "", ""};
    main_loop_pass(app);
    main_loop_pass(app);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(d.row(row).find("Retry"), std::string::npos) << d.row(row);
    EXPECT_EQ(app.disc.disc_title, "Found Band / Found Album");
    EXPECT_EQ(app.disc.track_titles[3], "Tres");
    const std::string row = d.row(1);
    EXPECT_NE(row.find(std::string(LOOKUP_UNSAVED_TEXT) + "not saved (No such file or directory)"), std::string::npos) << row;
    d.rig.clock.advance(LOOKUP_NOTE_SECONDS + 0.1);
    main_loop_pass(app);
    EXPECT_NE(d.row(1).find("Found Band / Found Album"), std::string::npos) << d.row(1);
    // Once the library can be written again, W saves what was found.
    app.player.data_path = library;
    d.input.keys = {"W", ""};
    main_loop_pass(app);
    EXPECT_EQ(file_bytes(d.rig.dir / "CD045000.CD"), "Found Band / Found Album\r\nUno\r\nGuest / Dos\r\nTres\r\n  1  2  3\r\n");
}
