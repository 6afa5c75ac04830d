#include "library/lyric_sources.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "lyrics/lyric_store.hpp"
#include "support/audio_fixtures.hpp"
#include "support/lyric_tag_fixtures.hpp"

namespace {
// A disc whose track `track` lies in `file`.
CarriedTitles disc_of(int16_t track, const std::string& file, bool alone, const std::string& sheet = "") {
    CarriedTitles disc;
    disc.sheet = sheet;
    disc.track_files.resize(static_cast<size_t>(std::max<int16_t>(track, 4)), TrackFile{file, alone});
    return disc;
}

struct Found {
    LyricStore store;
    SourceLyrics source;
    Found(const CarriedTitles& disc, int16_t track) { source = read_source_lyrics(disc, track, store); }
    std::string first() const { return std::to_string(store.time[1]) + " " + store.text[1]; }
};
}  // namespace

TEST(LyricSources, AnLrcBesideAPerTrackFileIsTheTracksLyrics) {
    TempFolder dir;
    const std::string flac = dir.file("02 Song.flac");
    write_ramp(flac, 0, 75, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const CarriedTitles audio = disc_of(2, flac, true);
    EXPECT_EQ(Found(audio, 2).source.source, SOURCE_NONE);
    dir.write("02 Song.LRC", "[00:01.00]Beside it\n[100:00.00]Never\n");
    const Found found(audio, 2);
    EXPECT_EQ(found.source.source, SOURCE_LRC_FILE);
    EXPECT_EQ(found.source.where, dir.file("02 Song.LRC"));
    EXPECT_EQ(found.first(), "75 Beside it");
    EXPECT_EQ(found.source.problems, std::vector<std::string>{"1 time past 99 minutes left out (line 2)"});
}

TEST(LyricSources, ASingleImageRipTakesTheSheetsNumberedLrcFiles) {
    TempFolder dir;
    const std::string image = dir.file("Album.flac");
    const CarriedTitles audio = disc_of(4, image, false, dir.file("Album.cue"));
    EXPECT_EQ(lrc_file_candidates(audio, 3),
              (std::vector<std::string>{dir.file("Album - 03.lrc"), dir.file("03.lrc")}));
    dir.write("03.lrc", "[00:01.00]Numbered");
    EXPECT_EQ(Found(audio, 3).first(), "75 Numbered");
    dir.write("Album - 03.lrc", "[00:02.00]Named after the sheet");
    EXPECT_EQ(Found(audio, 3).first(), "150 Named after the sheet");
    EXPECT_EQ(Found(audio, 4).source.source, SOURCE_NONE);
    // The whole disc's file names no track: an LRC beside it belongs to none.
    dir.write("Album.lrc", "[00:03.00]The image");
    EXPECT_EQ(Found(audio, 4).source.source, SOURCE_NONE);
}

TEST(LyricSources, TagsComeAfterAnLrcFileAndTimedTagsBeforePlainOnes) {
    TempFolder dir;
    const std::string flac = dir.file("01.flac");
    write_ramp(flac, 0, 75, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const CarriedTitles audio = disc_of(1, flac, true);
    ASSERT_TRUE(write_vorbis_lyrics(flac, "UNSYNCEDLYRICS", "Plain first\nline two"));
    Found plain(audio, 1);
    EXPECT_EQ(plain.source.source, SOURCE_TAGS);
    EXPECT_EQ(plain.first(), std::to_string(NO_TIME) + " Plain first");
    ASSERT_TRUE(write_vorbis_lyrics(flac, "LYRICS", "[00:04.00]Timed in LYRICS"));
    Found timed(audio, 1);
    EXPECT_EQ(timed.first(), "300 Timed in LYRICS");
    EXPECT_EQ(timed.source.where, flac + " (LYRICS)");
    dir.write("01.lrc", "[00:05.00]The file beside");
    EXPECT_EQ(Found(audio, 1).first(), "375 The file beside");
}

TEST(LyricSources, AnMp3sSyltGivesLinesAndWordsAndComesBeforeItsUslt) {
    TempFolder dir;
    const std::string mp3 = dir.file("01.mp3");
    write_vbr_mp3(mp3, 40, 40);
    ASSERT_TRUE(write_id3_lyrics(mp3, {{1000, "\nHel"}, {1400, "lo "}, {1800, "world"}, {3000, "\nNext"}}, "Plain"));
    const Found found(disc_of(1, mp3, true), 1);
    EXPECT_EQ(found.source.source, SOURCE_TAGS);
    EXPECT_EQ(found.source.where, mp3 + " (SYLT)");
    ASSERT_EQ(found.store.count, 2);
    EXPECT_EQ(found.first(), "75 Hel-lo world");
    EXPECT_EQ(found.store.words[1], (std::vector<int32_t>{0, 30, 60}));
    EXPECT_EQ(found.store.text[2], "Next");

    // A SYLT without line feeds holds one line per piece.
    const std::string lines = dir.file("02.mp3");
    write_vbr_mp3(lines, 40, 40);
    ASSERT_TRUE(write_id3_lyrics(lines, {{1000, "First line"}, {2000, "Second line"}}));
    const Found each(disc_of(2, lines, true), 2);
    ASSERT_EQ(each.store.count, 2);
    EXPECT_EQ(each.first(), "75 First line");
    EXPECT_TRUE(each.store.words[1].empty());
}
