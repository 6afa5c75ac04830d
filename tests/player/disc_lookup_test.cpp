/*
 * Runs the player's online disc lookup against a fake net with canned answers, and checks screen
 * row 1, the titles in memory and the information file on disk. LookupTest drives it through
 * main-loop passes with one release or a failure, while ChooserTest offers several releases and
 * types the keys that pick one. The disc image and the net have to be in place before start(), and
 * a full answer is canned after it, because it carries the id computed from the disc. With
 * net.hold set a request stays unanswered over several passes, which lets a test change things in
 * between.
 */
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
#include "cdrom/requests.hpp"
#include "player/main_loop.hpp"
#include "player/transport.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"
#include "support/fake_net.hpp"
#include "support/lookup_fixtures.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
// Each track lasts 3:20. From the first start to the lead-out it is 10:00, or 600 s x 75 = 45000
// frames, the number in the file name CD045000.CD used below.
constexpr const char* THREE_TRACKS = "00:02:00\n03:22:00\n06:42:00\nleadout 10:02:00\n";


// The second title carries an artist of its own, so the tests see that "Guest / Dos" reaches the
// track list unsplit. These titles count from 0, but the disc's track_titles count from 1.
const FixtureRelease ALBUM = {"Found Album", "Found Band", "2001-02-03", "DE", "CD", {"Uno", "Guest / Dos", "Tres"}};


// start() is a separate step, so that a test can choose the lookup setting first. The helpers that
// read app() work only after it.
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
    // The name is derived from the disc identified, so the path follows the disc in the drive.
    std::filesystem::path info_file() { return rig.dir / library_file_name(app().disc, ".CD"); }
    std::string title_row() { return rig.cells(1, 8, 64); }
};
}  // namespace

TEST_F(LookupTest, FillsAnUnknownDiscFromTheAnswerAndWritesItsFileAtOnce) {
    start();
    // Set before the first pass, so that the request goes out but its answer stays pending.
    net.hold = true;
    net.answer(mb_part(), 200, musicbrainz_answer(app().disc.musicbrainz_id, {ALBUM}));
    rig.pass();
    // An assertion that ends the test, because the next check indexes the first URL.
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
    // Lines end in CR LF: the disc title, one line per track, then the play order with each number
    // padded to three places.
    EXPECT_EQ(file_bytes(info_file()), "Found Band / Found Album\r\nUno\r\nGuest / Dos\r\nTres\r\n  1  2  3\r\n");
    // The next start reads the file and asks MusicBrainz nothing (LRCLIB may be asked for lyrics).
    identify_disc(app());
    rig.pass(3);
    // Still the one request of the first lookup, counted by the path that only MusicBrainz URLs
    // have here.
    EXPECT_EQ(std::count_if(net.urls.begin(), net.urls.end(),
                            [](const std::string& url) { return url.find("/ws/2/") != std::string::npos; }),
              1);
}

TEST_F(LookupTest, SaysOnceThatALookupFailedAndLeavesTheDiscUnknown) {
    start();
    // Status 0 with an error text stands for a request that got no HTTP answer at all.
    net.answer("/ws/2/discid/", 0, "", "no answer within 5 s");
    // The second service must fail too, or its answer could still name the disc. The note then
    // shows MusicBrainz's error.
    net.answer("cddb.cgi", 0, "", "no answer within 5 s");
    rig.pass(2);
    // The message is 48 characters long, and the two blanks after it show that nothing follows the
    // error text.
    EXPECT_EQ(title_row().substr(0, 50), "Lookup failed: MusicBrainz: no answer within 5 s  ");
    EXPECT_EQ(app().disc.disc_title, default_disc_title(app().disc));
    // Just past the time the note stands, so the next pass puts the default title back.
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
    // K asks for a lookup by hand. With lookups off it gets a note on row 1 and still sends no
    // request.
    rig.input.keys.push_back("K");
    rig.pass();
    EXPECT_TRUE(net.urls.empty());
    EXPECT_EQ(title_row().substr(0, 11), "Lookups are");

    // A second rig, because the title file has to exist before the disc is identified. It shares
    // the net, so the empty URL list covers both rigs.
    TestRig titled{"{dir}/three.disc"};
    titled.write_file("three.disc", THREE_TRACKS);
    titled.write_file("CD045000.CD", "Typed Title\r\n");
    titled.lookup = "on";
    titled.net = &net;
    titled.start();
    titled.pass(3);
    // Confirms that the file name written above belongs to this disc; under another id the titles
    // would not be found.
    EXPECT_EQ(titled.app->disc.idnum, "045000");
    EXPECT_TRUE(net.urls.empty());
}

TEST_F(LookupTest, KeepsWhatTheUserTypedWhileTheAnswerWasOnItsWay) {
    start();
    net.hold = true;
    net.answer(mb_part(), 200, musicbrainz_answer(app().disc.musicbrainz_id, {ALBUM}));
    rig.pass();
    // One title changed between request and answer is enough to refuse the whole answer: the disc
    // title, which nobody touched, stays at its default too.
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
    // The pending request, number 1, is given up by its id, so a late answer cannot reach the next
    // disc.
    EXPECT_EQ(net.forgotten, (std::vector<uint64_t>{1}));
    EXPECT_EQ(app().lookup.stage, LOOKUP_IDLE);
}

namespace {
// The chooser waits for keys inside a pass, so all its keys must be queued beforehand. An empty
// string in the queue is a wait that brings no key, and on_wait is the chance to look at the
// screen while the list stands.
struct ChooserTest : ::testing::Test {
    FakeNet net;
    DialogRig d{"{dir}/three.disc"};
    std::vector<std::string> seen;  // rows 5 to 8 at the chooser's first wait
    // With text in info_file the disc already has titles when it is identified, so no lookup
    // starts by itself.
    void start(const std::string& info_file = "") {
        d.rig.write_file("three.disc", THREE_TRACKS);
        if (!info_file.empty()) d.rig.write_file("CD045000.CD", info_file);
        d.rig.lookup = "on";
        d.rig.net = &net;
        d.input.keys = {""};
        d.start();
        // All three match the same disc id. Only the second has another first track, so "Uno
        // (Bonus Mix)" proves which one was taken.
        FixtureRelease us = ALBUM, japan = ALBUM, remaster = ALBUM;
        us.country = "US";
        japan.country = "JP";
        japan.tracks[0] = "Uno (Bonus Mix)";
        remaster.date = "2015";
        net.answer("/ws/2/discid/", 200, musicbrainz_answer(d.app->disc.musicbrainz_id, {us, japan, remaster}));
        // seen[i] holds row 4 + i: the heading is seen[0], and the releases start at seen[2]. Only
        // the first wait is kept, before any key moves the selection.
        d.input.on_wait = [this] {
            if (seen.empty())
                for (int row = 4; row <= 8; ++row) seen.push_back(d.row(row));
        };
    }
    void pass() { main_loop_pass(*d.app); }
};
}  // namespace

TEST_F(ChooserTest, SeveralReleasesWaitForKAndThenTheOneChosenIsTaken) {
    start();
    pass();
    // No list opens by itself: nobody may be there to answer it.
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(d.row(1).find("3 releases match this disc: K to choose"), std::string::npos) << d.row(1);
    EXPECT_EQ(d.app->disc.disc_title, default_disc_title(d.app->disc));
    // K opens the list, the empty wait lets on_wait record it, Down moves to the second release
    // and Enter takes it.
    d.input.keys = {"K", "", extended_key(SCAN_DOWN), "\r", ""};
    pass();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_NE(seen[0].find("Several releases match this disc."), std::string::npos) << seen[0];
    EXPECT_NE(seen[3].find("JP"), std::string::npos);
    EXPECT_NE(seen[4].find("2015"), std::string::npos);
    EXPECT_EQ(d.app->disc.track_titles[1], "Uno (Bonus Mix)");
    EXPECT_TRUE(std::filesystem::exists(d.rig.dir / "CD045000.CD"));
    EXPECT_EQ(d.row(1).find("releases match"), std::string::npos) << d.row(1);
}

TEST_F(ChooserTest, TheClockAndThePlayGoOnWhileTheListStands) {
    start();
    pass();
    PlayerState& p = d.app->player;
    // Track 3 is the last one, so its end is the end of the disc.
    p.current_track = 3;
    play_current(*d.app);
    p.repeat_mode = REPEAT_ALL;
    d.input.keys = {""};
    pass();
    const std::string clock = d.row(1).substr(72, 8);
    // The last track ends while the list stands; All plays the disc again from track 1.
    d.input.keys = std::deque<std::string>(10600, "");
    // K opens the list first and Esc closes it last. Track 3 runs 200 s, so the 10600 waits
    // between them reach its end if each moves the clock by about 0.019 s or more.
    d.input.keys.push_front("K");
    d.input.keys.push_back("\x1b");
    bool clock_moved = false, played_again = false;
    // Both flags stay set once seen, since either condition may hold for only part of the waits.
    d.input.on_wait = [&] {
        clock_moved = clock_moved || d.row(1).substr(72, 8) != clock;
        // Play began on track 3, so playing track 1 means the disc has started over.
        played_again = played_again || ((p.position.status & CD_STATUS_PLAYING) && p.position.track == 1);
    };
    pass();
    EXPECT_TRUE(clock_moved);
    EXPECT_TRUE(played_again);
    EXPECT_EQ(d.app->disc.disc_title, default_disc_title(d.app->disc));  // Esc took none
}

TEST_F(ChooserTest, LookingUpByHandAsksBeforeReplacingTitles) {
    // The titles on file keep the automatic lookup away, so the first K has to send the request.
    start("Typed Title\r\nTyped One\r\n");
    d.input.keys = {"K", ""};
    pass();
    EXPECT_NE(d.row(1).find("3 releases match this disc: K to choose"), std::string::npos) << d.row(1);
    // 3 picks the third release by its number, and N then refuses to replace the titles.
    d.input.keys = {"K", "", "3", "", "N", ""};
    pass();
    EXPECT_EQ(d.app->disc.disc_title, "Typed Title");
    EXPECT_EQ(d.app->disc.track_titles[1], "Typed One");
    // Refusing ended that lookup, so K has to ask again before the list can open a second time.
    d.input.keys = {"K", ""};
    d.app->lookup.musicbrainz_last = -1e9;  // past MusicBrainz's one request a second
    pass();
    d.input.keys = {"K", "", "3", "", "Y", ""};
    pass();
    EXPECT_EQ(d.app->disc.disc_title, "Found Band / Found Album");
    EXPECT_EQ(d.app->disc.track_titles[1], "Uno");
    // 24 characters of title and the CR LF, which shows that the line ends there.
    EXPECT_EQ(file_bytes(d.rig.dir / "CD045000.CD").substr(0, 26), "Found Band / Found Album\r\n");
}

// Builds its own rig, because ChooserTest's start() cans three releases and this needs a single
// match that is taken without a question.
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
    // Changed only after the start, so the disc was identified with the real library. Dividing by
    // "" leaves a separator at the end of the path.
    app.player.data_path = (d.rig.dir / "not-there" / "").string();
    net.answer("/ws/2/discid/", 200, musicbrainz_answer(app.disc.musicbrainz_id, {ALBUM}));
    // No report comes up by itself, and no question.
    d.input.keys = {"", "", ""};
    main_loop_pass(app);
    main_loop_pass(app);
    // "Retry" is part of the error report's question, so its absence from every row means no
    // report is up.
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
    // W writes the titles held in memory; no new lookup is needed.
    d.input.keys = {"W", ""};
    main_loop_pass(app);
    EXPECT_EQ(file_bytes(d.rig.dir / "CD045000.CD"), "Found Band / Found Album\r\nUno\r\nGuest / Dos\r\nTres\r\n  1  2  3\r\n");
}

TEST_F(ChooserTest, TheDiscOfASetIsShownInTheListAndNamedInItsTitle) {
    start();
    const std::string id = d.app->disc.musicbrainz_id;
    // Only the second medium lists this disc's id, so the tracks and the "Disc 2 of 2" must come
    // from there and not from the first medium.
    const std::string set = R"({"title":"Set","date":"2003","country":"GB","artist-credit":[{"name":"A"}],"media":[
        {"position":1,"format":"CD","title":"The Hits","discs":[]},
        {"position":2,"format":"CD","title":"The Rarities","discs":[{"id":")" + id + R"("}],
         "tracks":[{"title":"R1"},{"title":"R2"},{"title":"R3"}]}]})";
    const std::string plain = R"({"title":"Set","date":"2009","artist-credit":[{"name":"A"}],"media":[
        {"position":1,"format":"CD","discs":[{"id":")" + id + R"("}],"tracks":[{"title":"P1"}]}]})";
    // The answer canned by start() matches the same URL part, so it has to go before the new one
    // is added.
    net.canned.clear();
    net.answer("/ws/2/discid/", 200, "{\"releases\":[" + set + "," + plain + "]}");
    pass();
    std::vector<Cell> first_line;
    d.input.on_wait = [&] {
        if (seen.empty())
            for (int row = 4; row <= 8; ++row) seen.push_back(d.row(row));
        // d.row() gives text only; the colours have to be copied cell by cell while the list is on
        // screen.
        if (first_line.empty())
            for (int column = 1; column <= 80; ++column) first_line.push_back(screen_cell(d.app->screen, 6, column));
    };
    d.input.keys = {"K", "", "\r", ""};
    pass();
    ASSERT_GE(seen.size(), 5u);
    // The disc goes before the end of the medium's title, and both before the end of the album's.
    const std::string artist = " A" + std::string(19, ' ') + " ";
    // The columns fill the 80 cells: 35 for number and title, 22 for the artist, 11 for date,
    // country and format, 12 blank. "The Rarities" is cut to "The Ra" here, but the title taken
    // below keeps it whole.
    EXPECT_EQ(seen[2], "  1. Set (Disc 2 of 2: The Ra)     " + artist + "2003 GB  CD" + std::string(12, ' '));
    // A release without a country leaves its place blank, so that CD stays in line with the row
    // above.
    EXPECT_EQ(seen[3], "  2. Set" + std::string(27, ' ') + artist + "2009     CD" + std::string(12, ' '));
    ASSERT_EQ(first_line.size(), 80u);
    EXPECT_EQ(first_line[10].attr, 0x1F);  // the line chosen: bright white on blue
    EXPECT_EQ(first_line[0].attr, 0x07);
    EXPECT_EQ(d.app->disc.disc_title, "A / Set (disc 2: The Rarities)");
    EXPECT_EQ(file_bytes(d.rig.dir / "CD045000.CD").substr(0, 32), "A / Set (disc 2: The Rarities)\r\n");
}
