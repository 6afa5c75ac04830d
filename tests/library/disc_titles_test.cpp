#include "library/disc_titles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/disc_record.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "support/audio_fixtures.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/tag_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
DiscRecord untitled_record() {
    DiscRecord disc;
    disc.idnum = "045000";
    disc.disc_title = default_disc_title(disc);
    for (int16_t t = 1; t <= MAX_TITLE_TRACKS; ++t) disc.track_titles[static_cast<size_t>(t)] = default_track_title(t);
    return disc;
}

}  // namespace

TEST(FillCarriedTitles, TakesEachTitleFromTheFirstSourceThatNamesIt) {
    CarriedTitles titles;
    TitleSource& sheet = titles.sources[TITLES_FROM_SHEET];
    TitleSource& tags = titles.sources[TITLES_FROM_TAGS];
    TitleSource& text = titles.sources[TITLES_FROM_CD_TEXT];
    sheet.disc = {"Sheet Album", ""};
    sheet.tracks = {{"Sheet One", "The Band"}, {"", ""}};
    tags.disc = {"Tag Album", "The Band"};
    tags.tracks = {{"Tag One", ""}, {"Tag Two", "Guest"}, {"", ""}};
    text.disc = {"Text Album", "Text Band"};
    text.tracks = {{"Text One", ""}, {"Text Two", ""}, {"Text Three", "The Band"}, {"Text Four", "Other"}};
    DiscRecord disc = untitled_record();
    EXPECT_TRUE(fill_carried_titles(disc, titles, 5));
    EXPECT_EQ(disc.disc_title, "The Band / Sheet Album");  // the sheet's title, the tags' performer
    EXPECT_EQ(disc.track_titles[1], "Sheet One");          // the disc's own performer is not repeated
    EXPECT_EQ(disc.track_titles[2], "Guest / Tag Two");
    EXPECT_EQ(disc.track_titles[3], "Text Three");
    EXPECT_EQ(disc.track_titles[4], "Other / Text Four");
    EXPECT_EQ(disc.track_titles[5], "Track 5");  // no source names it
    EXPECT_EQ(disc.titles_carried, 1);

    DiscRecord bare = untitled_record();
    EXPECT_FALSE(fill_carried_titles(bare, CarriedTitles{}, 3));
    EXPECT_EQ(bare.disc_title, "CD045000.CD");
    EXPECT_EQ(bare.titles_carried, 0);
    EXPECT_TRUE(disc_untitled(bare, 3));
    EXPECT_FALSE(disc_untitled(disc, 5));
}

TEST(FillCarriedTitles, CutsAbsurdTitlesAndTrackListsToTheRecord) {
    CarriedTitles titles;
    TitleSource& text = titles.sources[TITLES_FROM_CD_TEXT];
    text.disc = {std::string(100000, 'A'), ""};
    text.tracks.assign(2000, CarriedText{"Same", ""});
    DiscRecord disc = untitled_record();
    fill_carried_titles(disc, titles, 120);
    EXPECT_EQ(disc.disc_title, std::string(TITLE_LIMIT, 'A'));
    EXPECT_EQ(disc.track_titles[99], "Same");
    EXPECT_EQ(disc.track_titles[100], "");  // the record holds titles of tracks 1 to 99
}

TEST(TrackNames, SplitTheArtistFromTheTitlesAndSayNothingForDefaults) {
    DiscRecord disc = untitled_record();
    struct Case {
        std::string disc_title, track_title;
        TrackNames want;
    };
    const Case cases[] = {
        {"The Band / An Album", "First Song", {"The Band", "First Song", "An Album"}},
        {"The Band / An Album", "Guest / Second", {"Guest", "Second", "An Album"}},
        {"An Album", "First Song", {"", "First Song", "An Album"}},
        {"An Album", "Guest / Second", {"Guest", "Second", "An Album"}},
        {default_disc_title(disc), "First Song", {"", "First Song", ""}},
        {"The Band / An Album", default_track_title(1), {"The Band", "", "An Album"}},
    };
    for (const Case& c : cases) {
        disc.disc_title = c.disc_title;
        disc.track_titles[1] = c.track_title;
        const TrackNames got = track_names(disc, 1);
        EXPECT_EQ(got.artist, c.want.artist) << c.disc_title << " | " << c.track_title;
        EXPECT_EQ(got.title, c.want.title) << c.disc_title << " | " << c.track_title;
        EXPECT_EQ(got.album, c.want.album) << c.disc_title << " | " << c.track_title;
    }
}

TEST(RecordText, KeepsEveryCharacterAndCutsAtColumns) {
    std::string emoji, marks = "e";
    for (int k = 0; k < 10000; ++k) emoji += "\U0001F600";
    for (int k = 0; k < 5000; ++k) marks += "\u0301";
    std::string composed = "ab\u00E9";
    for (int k = 0; k < 19; ++k) composed += "\u0301";
    const std::pair<std::string, std::string> cases[] = {
        {"  Caf\xC3\xA9  ", "Caf\u00E9"},         // trimmed
        {"\xE2\x98\x83 snow", "\u2603 snow"},     // any character, not only code page 437's
        {"Cafe\u0301 \u00C5ngstro\u0308m", "Caf\u00E9 \u00C5ngstr\u00F6m"},  // in NFC
        {"Red\x1B[31mAlert\r\nNext", "Red\x1B[31mAlert\r\nNext"},  // shown as glyphs, never sent raw
        {std::string(70, 'x'), std::string(64, 'x')},
        {std::string(63, 'x') + "\u6771\u4EAC", std::string(63, 'x')},  // a wide character is not split
        {std::string(62, 'x') + "\u6771\u4EAC", std::string(62, 'x') + "\u6771"},
        {emoji, emoji.substr(0, 32 * 4)},                                  // 2 columns each
        {std::string(63, 'x') + marks, std::string(63, 'x')},  // a letter too long to keep whole goes
        {"ab" + marks.substr(0, 41), composed},  // e and its first acute compose, the rest stay
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(record_text(in), want) << in;
    EXPECT_EQ(performer_title("A", "B"), "A / B");
    EXPECT_EQ(performer_title("", "B"), "B");
    EXPECT_EQ(performer_title("A", ""), "A");
}

namespace {
// A rip whose sheet names the disc but not its tracks, which its tagged FLAC and Ogg files name.
struct RipRig {
    TestRig rig{"{dir}/rip/rip.cue"};
    explicit RipRig(const std::string& sheet_title = "TITLE \"Sheet Album\"\nPERFORMER \"Sheet Band\"\n") {
        std::filesystem::create_directories(rig.dir / "rip");
        const std::string one = (rig.dir / "rip/01.flac").string(), two = (rig.dir / "rip/02.ogg").string();
        write_ramp(one, 0, 900, 0, FLAC_16);
        write_ramp(two, 0, 600, 0, OGG_VORBIS);
        write_tags(one, {"Tag Album", "", "Sheet Band", "First Song", 1});
        write_tags(two, {"Tag Album", "", "Guest Singer", "Second Song", 2});
        rig.write_file("rip/rip.cue", sheet_title + "FILE \"01.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                    "FILE \"02.ogg\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    }
    App& app() { return *rig.app; }
};
}  // namespace

TEST(IdentifyDisc, FillsTheTitlesARipCarriesAndShowsThemAtOnce) {
    RipRig r;
    r.rig.write_file("tunedek.cfg", "EDIT = 1\n");
    r.rig.start();
    r.rig.pass();
    EXPECT_EQ(r.app().disc.disc_title, "Sheet Band / Sheet Album");
    EXPECT_EQ(r.app().disc.track_titles[1], "First Song");
    EXPECT_EQ(r.app().disc.track_titles[2], "Guest Singer / Second Song");
    EXPECT_EQ(r.app().disc.info_file_exists, 0);
    EXPECT_EQ(r.app().disc.edit_request, 0);  // a disc that names itself is not an unknown disc
    EXPECT_NE(r.rig.row(1).find("Sheet Band / Sheet Album"), std::string::npos) << r.rig.row(1);
    EXPECT_NE(r.rig.row(2).find("First Song"), std::string::npos) << r.rig.row(2);
    EXPECT_FALSE(r.app().disc.freedb_id.empty());
    // Nothing is written until the user saves, and then the titles are saved as typed ones are.
    const std::filesystem::path info = r.rig.dir / library_file_name(r.app().disc, ".CD");
    EXPECT_FALSE(std::filesystem::exists(info));
    r.rig.input.keys.push_back("W");
    r.rig.pass();
    EXPECT_EQ(file_bytes(info), "Sheet Band / Sheet Album\r\nFirst Song\r\nGuest Singer / Second Song\r\n  1  2\r\n");
}

TEST(IdentifyDisc, TakesTheTagsWhenTheSheetNamesNothing) {
    RipRig r("");
    r.rig.start();
    EXPECT_EQ(r.app().disc.disc_title, "Tag Album");
    EXPECT_EQ(r.app().disc.track_titles[2], "Guest Singer / Second Song");
}

TEST(IdentifyDisc, LetsAnInformationFileWinOverWhatTheDiscCarries) {
    RipRig r;
    r.rig.start();
    const std::string name = library_file_name(r.app().disc, ".CD");
    r.rig.write_file(name, "Typed Title\r\nTyped One\r\n");
    identify_disc(r.app());
    EXPECT_EQ(r.app().disc.disc_title, "Typed Title");
    EXPECT_EQ(r.app().disc.track_titles[1], "Typed One");
    EXPECT_EQ(r.app().disc.track_titles[2], "Track 2");
    EXPECT_EQ(r.app().disc.titles_carried, 0);
}

TEST(TrackNames, ATitleGivenApartFromItsPerformerIsNeverSplitAtItsOwnSlash) {
    CarriedTitles titles;
    TitleSource& tags = titles.sources[TITLES_FROM_TAGS];
    tags.disc = {"An Album", "The Band"};
    tags.tracks = {{"Either / Or", ""}, {"Either / Or", "Guest"}, {"Plain", "Guest"}};
    DiscRecord disc = untitled_record();
    fill_carried_titles(disc, titles, 3);
    ASSERT_EQ(disc.track_titles[1], "Either / Or");
    ASSERT_EQ(disc.track_titles[2], "Guest / Either / Or");
    struct Case {
        int16_t track;
        TrackNames want;
    };
    const Case cases[] = {
        {1, {"The Band", "Either / Or", "An Album"}},
        {2, {"Guest", "Either / Or", "An Album"}},
        {3, {"Guest", "Plain", "An Album"}},
    };
    for (const Case& c : cases) {
        const TrackNames got = track_names(disc, c.track);
        EXPECT_EQ(got.artist, c.want.artist) << c.track;
        EXPECT_EQ(got.title, c.want.title) << c.track;
    }
    // A title typed anew (or from gnudb) is "Performer / Title" again.
    disc.track_titles[1] = "Someone / Else";
    EXPECT_EQ(track_names(disc, 1).artist, "Someone");
    EXPECT_EQ(track_names(disc, 1).title, "Else");
}
