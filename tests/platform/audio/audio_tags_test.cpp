#include "platform/audio/audio_tags.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/audio_fixtures.hpp"
#include "support/tag_fixtures.hpp"

TEST(AudioTags, AreReadFromFlacAndOggAndNotFromWhatIsNoFile) {
    TempFolder dir;
    write_ramp(dir.file("a.flac"), 0, 75, 0, FLAC_16);
    write_ramp(dir.file("b.ogg"), 0, 75, 0, OGG_VORBIS);
    ASSERT_TRUE(write_tags(dir.file("a.flac"), {"Album", "Various", "Singer", "Caf\xC3\xA9", 3}));
    ASSERT_TRUE(write_tags(dir.file("b.ogg"), {"Other", "", "Band", "Song", 0}));
    AudioTags tags;
    ASSERT_TRUE(read_audio_tags(dir.file("a.flac"), tags));
    EXPECT_EQ(tags.album, "Album");
    EXPECT_EQ(tags.album_artist, "Various");
    EXPECT_EQ(tags.artist, "Singer");
    EXPECT_EQ(tags.title, "Caf\xC3\xA9");
    EXPECT_EQ(tags.track_number, 3);
    ASSERT_TRUE(read_audio_tags(dir.file("b.ogg"), tags));
    EXPECT_EQ(tags.title, "Song");
    EXPECT_EQ(tags.album_artist, "");
    ::mkfifo(dir.file("pipe.flac").c_str(), 0600);
    EXPECT_FALSE(read_audio_tags(dir.file("pipe.flac"), tags));  // refused at once, not waited on
    EXPECT_FALSE(read_audio_tags(dir.path.string(), tags));
    EXPECT_FALSE(read_audio_tags(dir.write("junk.flac", "not audio at all"), tags));
    EXPECT_FALSE(read_audio_tags(dir.file("missing.flac"), tags));
}
