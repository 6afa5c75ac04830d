#include "platform/drives/carried_titles.hpp"

#include <gtest/gtest.h>

#include "platform/drives/audio_folder.hpp"
#include "support/audio_fixtures.hpp"
#include "support/tag_fixtures.hpp"

TEST(CarriedTitles, ComeFromTheSheetAndFromEachFileThatHoldsOneTrack) {
    TempFolder dir;
    write_ramp(dir.file("01.flac"), 0, 300, 0, FLAC_16);
    write_ramp(dir.file("02.flac"), 0, 300, 0, FLAC_16);
    write_ramp(dir.file("03.ogg"), 0, 300, 0, OGG_VORBIS);
    write_tags(dir.file("01.flac"), {"Tagged Album", "", "The Band", "One", 1});
    write_tags(dir.file("02.flac"), {"Tagged Album", "", "The Band", "Two", 2});
    write_tags(dir.file("03.ogg"), {"Tagged Album", "", "Guest", "Three", 3});
    const DiscImage image = parse_cue_sheet(dir.write(
        "rip.cue",
        "REM DISCID 1F00ABCD\nPERFORMER \"Sheet Band\"\nTITLE \"Sheet Album\"\n"
        "FILE \"01.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Sheet One\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 00 00:03:00\n"  // track 2's gap at the end of the first file
        "FILE \"02.flac\" WAVE\n    INDEX 01 00:00:00\n"
        "FILE \"03.ogg\" WAVE\n  TRACK 03 AUDIO\n    PERFORMER \"Guest\"\n    INDEX 01 00:00:00\n"));
    const CarriedTitles titles = carried_titles_of(image, dir.file("rip.cue"));
    const TitleSource& sheet = titles.sources[TITLES_FROM_SHEET];
    EXPECT_EQ(sheet.disc.title, "Sheet Album");
    EXPECT_EQ(sheet.disc.performer, "Sheet Band");
    EXPECT_EQ(titles_of(sheet), (std::vector<std::string>{"Sheet One", "", "Guest|"}));
    EXPECT_EQ(titles.sheet_disc_id, "1F00ABCD");
    const TitleSource& tags = titles.sources[TITLES_FROM_TAGS];
    EXPECT_EQ(tags.disc.title, "Tagged Album");
    EXPECT_EQ(tags.disc.performer, "");  // the artists differ and no album artist is given
    EXPECT_EQ(titles_of(tags), (std::vector<std::string>{"The Band|One", "The Band|Two", "Guest|Three"}));
    EXPECT_FALSE(titles_present(titles.sources[TITLES_FROM_CD_TEXT]));
    // Each track's file, where its lyrics may lie beside it; track 2 starts in the second file.
    EXPECT_EQ(titles.sheet, dir.file("rip.cue"));
    ASSERT_EQ(titles.track_files.size(), 3u);
    EXPECT_EQ(titles.track_files[0].path, dir.file("01.flac"));
    EXPECT_EQ(titles.track_files[1].path, dir.file("02.flac"));
    EXPECT_EQ(titles.track_files[2].path, dir.file("03.ogg"));
    for (const TrackFile& file : titles.track_files) EXPECT_TRUE(file.alone) << file.path;
}

TEST(CarriedTitles, AFileHoldingTheWholeDiscNamesOnlyTheDisc) {
    TempFolder dir;
    write_ramp(dir.file("disc.flac"), 0, 900, 0, FLAC_16);
    write_tags(dir.file("disc.flac"), {"Whole Album", "", "Artist", "Track Of Image", 1});
    const DiscImage image = parse_cue_sheet(dir.write(
        "disc.cue", "FILE disc.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n"));
    const CarriedTitles titles = carried_titles_of(image, dir.file("disc.cue"));
    const TitleSource& tags = titles.sources[TITLES_FROM_TAGS];
    EXPECT_EQ(tags.disc.title, "Whole Album");
    EXPECT_EQ(tags.disc.performer, "Artist");
    EXPECT_TRUE(titles_of(tags).empty());
    ASSERT_EQ(titles.track_files.size(), 2u);
    for (const TrackFile& file : titles.track_files) {
        EXPECT_EQ(file.path, dir.file("disc.flac"));
        EXPECT_FALSE(file.alone);
    }
}

TEST(CarriedTitles, OfAFolderAreItsTagsAlone) {
    TempFolder dir;
    write_ramp(dir.file("a.flac"), 0, 200, 0, FLAC_16);
    write_ramp(dir.file("b.ogg"), 0, 200, 0, OGG_VORBIS);
    write_ramp(dir.file("c.flac"), 0, 200, 0, FLAC_16);  // untagged
    write_tags(dir.file("a.flac"), {"Folder Album", "Compiler", "X", "First", 1});
    write_tags(dir.file("b.ogg"), {"Folder Album", "", "Y", "Second", 2});
    const CarriedTitles titles = carried_titles_of(layout_audio_folder(dir.path.string()), "");
    EXPECT_FALSE(titles_present(titles.sources[TITLES_FROM_SHEET]));
    EXPECT_EQ(titles.sheet, "");
    ASSERT_EQ(titles.track_files.size(), 3u);
    EXPECT_EQ(titles.track_files[1].path, dir.file("b.ogg"));
    const TitleSource& tags = titles.sources[TITLES_FROM_TAGS];
    EXPECT_EQ(tags.disc.title, "Folder Album");
    EXPECT_EQ(tags.disc.performer, "Compiler");
    EXPECT_EQ(titles_of(tags), (std::vector<std::string>{"X|First", "Y|Second", ""}));
}

TEST(CarriedTitles, CrossTheDriveProtocolWholeAndAreRefusedWhenMalformed) {
    CarriedTitles titles;
    titles.sheet_disc_id = "0D001A03";
    titles.sources[TITLES_FROM_SHEET].disc = {"Album", "Band"};
    titles.sources[TITLES_FROM_SHEET].tracks = {{"One", ""}, {"", ""}, {"Three", "Guest"}};
    titles.sources[TITLES_FROM_CD_TEXT].disc = {std::string(5000, 'x'), ""};
    titles.sheet = "/rips/" + std::string(2000, 's') + ".cue";
    titles.track_files = {{"/rips/01.flac", true}, {"", false}, {"/" + std::string(CARRIED_PATH_LIMIT, 'p'), true}};
    const std::vector<uint8_t> bytes = encode_carried_titles(titles);
    CarriedTitles back;
    ASSERT_TRUE(decode_carried_titles(bytes, back));
    EXPECT_EQ(back.sheet_disc_id, "0D001A03");
    EXPECT_EQ(back.sheet, titles.sheet);
    ASSERT_EQ(back.track_files.size(), 3u);
    EXPECT_EQ(back.track_files[0].path, "/rips/01.flac");
    EXPECT_TRUE(back.track_files[0].alone);
    EXPECT_FALSE(back.track_files[1].alone);
    EXPECT_EQ(back.track_files[2].path, "");  // too long to be kept whole
    EXPECT_EQ(titles_of(back.sources[TITLES_FROM_SHEET]), (std::vector<std::string>{"One", "", "Guest|Three"}));
    EXPECT_EQ(back.sources[TITLES_FROM_CD_TEXT].disc.title, std::string(CARRIED_TEXT_LIMIT, 'x'));
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(decode_carried_titles(shorter, back));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode_carried_titles(longer, back));
    EXPECT_EQ(back.sources[TITLES_FROM_SHEET].disc.title, "Album");  // a refused payload changes nothing
}

