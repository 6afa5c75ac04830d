#include "platform/audio/embedded_lyrics.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/audio_fixtures.hpp"
#include "support/lyric_tag_fixtures.hpp"

namespace {
std::string pieces(const TaggedLyrics& lyrics) {
    std::string out;
    for (const SyncedText& piece : lyrics.synced) out += std::to_string(piece.ms) + ":" + piece.text + "|";
    return out;
}
}  // namespace

TEST(EmbeddedLyrics, VorbisCommentsAreReadInTheOrderOfTheirKinds) {
    TempFolder dir;
    const std::string flac = dir.file("01.flac");
    write_ramp(flac, 0, 75, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_TRUE(write_vorbis_lyrics(flac, "UNSYNCEDLYRICS", "plain words"));
    ASSERT_TRUE(write_vorbis_lyrics(flac, "LYRICS", "[00:01.00]timed w\xC3\xB6rds"));
    ASSERT_TRUE(write_vorbis_lyrics(flac, "SYNCEDLYRICS", "[00:02.00]synced"));
    const std::vector<TaggedLyrics> found = read_tagged_lyrics(flac);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].field, "SYNCEDLYRICS");
    EXPECT_EQ(found[0].text, "[00:02.00]synced");
    EXPECT_EQ(found[1].field, "LYRICS");
    EXPECT_EQ(found[1].text, "[00:01.00]timed w\xC3\xB6rds");
    EXPECT_EQ(found[2].field, "UNSYNCEDLYRICS");
}

TEST(EmbeddedLyrics, Id3SyltIsReadInMillisecondsWhateverItWasTimedIn) {
    TempFolder dir;
    const std::string ms = dir.file("ms.mp3"), frames = dir.file("frames.mp3");
    for (const std::string& path : {ms, frames}) write_vbr_mp3(path, 40, 40);
    ASSERT_TRUE(write_id3_lyrics(ms, {{1000, "\nHel"}, {1500, "lo"}, {2250, "\nworld"}}, "plain words"));
    // 44.1 kHz MPEG-1 frames of 1152 samples: 100 frames are 2612 ms.
    ASSERT_TRUE(write_id3_lyrics(frames, {{100, "line"}}, "", true));
    const std::vector<TaggedLyrics> found = read_tagged_lyrics(ms);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].field, "LYRICS");  // the USLT frame
    EXPECT_EQ(found[0].text, "plain words");
    EXPECT_EQ(found[1].field, "SYLT");
    EXPECT_EQ(pieces(found[1]), "1000:\nHel|1500:lo|2250:\nworld|");
    const std::vector<TaggedLyrics> framed = read_tagged_lyrics(frames);
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(pieces(framed[0]), "2612:line|");
}

TEST(EmbeddedLyrics, NothingComesFromAFileWithoutTagsOrFromWhatIsNoFile) {
    TempFolder dir;
    const std::string wav = dir.file("plain.wav");
    write_ramp(wav, 0, 75);
    EXPECT_TRUE(read_tagged_lyrics(wav).empty());
    EXPECT_TRUE(read_tagged_lyrics(dir.file("missing.flac")).empty());
    const std::string fifo = dir.file("pipe.flac");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(read_tagged_lyrics(fifo).empty());  // refused at once, not waited on
}

TEST(EmbeddedLyrics, SyltTimesPastTheLongestDiscAreLeftOut) {
    TempFolder dir;
    const std::string ms = dir.file("ms.mp3"), frames = dir.file("frames.mp3");
    for (const std::string& path : {ms, frames}) write_vbr_mp3(path, 40, 40);
    // 99:59.999 is the last time a disc can reach.
    ASSERT_TRUE(write_id3_lyrics(ms, {{1000, "a"}, {5999999, "last"}, {6000000, "past"}, {4294967295u, "top"}}, ""));
    // 49.7 days of 26.12 ms frames is past 2^32 ms, which must not wrap round to the first minutes.
    ASSERT_TRUE(write_id3_lyrics(frames, {{100, "line"}, {164431000, "wrapped"}, {4294967295u, "top"}}, "", true));
    const std::vector<TaggedLyrics> in_ms = read_tagged_lyrics(ms), in_frames = read_tagged_lyrics(frames);
    ASSERT_EQ(in_ms.size(), 1u);
    EXPECT_EQ(pieces(in_ms[0]), "1000:a|5999999:last|");
    ASSERT_EQ(in_frames.size(), 1u);
    EXPECT_EQ(pieces(in_frames[0]), "2612:line|");
}
