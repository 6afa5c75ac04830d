#include "platform/audio/mpeg_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "support/audio_fixtures.hpp"

namespace {
// Every sample frame the decoder gives, counted to the end.
int64_t decoded_frames(const std::string& path) {
    MpegInfo info;
    MpegFile file = open_mpeg_file(path, info);
    if (!file) return -1;
    std::vector<int16_t> buffer(4096 * 2);
    int64_t total = 0;
    for (int64_t got; (got = mpeg_read(*file, buffer.data(), 4096)) > 0;) total += got;
    return total;
}

// libsndfile's own idea of the length, which it also stops reading at.
int64_t sndfile_frames(const std::string& path) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (!sound) return -1;
    sf_close(sound);
    return info.frames;
}
}  // namespace

TEST(MpegFile, AVbrFileIsAsLongAsItDecodesWithOrWithoutItsInfoFrame) {
    for (const bool stripped : {false, true}) {
        TempFolder dir;
        const std::string path = dir.file("song.mp3");
        write_vbr_mp3(path, 40, 400, stripped);
        const MpegInfo info = probe_mpeg_file(path);
        ASSERT_TRUE(info.readable) << info.problem;
        EXPECT_EQ(info.sample_rate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samples, decoded_frames(path)) << stripped;
        if (stripped) {
            // The fixture is what it claims: without the info frame the header's guess is wrong.
            EXPECT_NE(sndfile_frames(path), info.samples);
        } else {
            EXPECT_EQ(info.samples, 440 * 588);  // the info frame makes it exact to the sample
        }
    }
}

TEST(MpegFile, ReadsTheTitleAndTrackNumberTags) {
    TempFolder dir;
    const std::string path = dir.file("t.mp3");
    write_vbr_mp3(path, 10, 10, false, "Fr\xC3\xA8re Jacques", "3");
    const MpegInfo info = probe_mpeg_file(path);
    EXPECT_EQ(info.title, "Fr\xC3\xA8re Jacques");
    EXPECT_EQ(info.track_number, "3");
}

TEST(MpegFile, SeeksToTheSampleAsked) {
    TempFolder dir;
    const std::string path = dir.file("s.mp3");
    write_vbr_mp3(path, 100, 100);
    MpegInfo info;
    MpegFile file = open_mpeg_file(path, info);
    ASSERT_TRUE(file);
    std::vector<int16_t> at_start(588 * 2), after_seek(588 * 2);
    ASSERT_TRUE(mpeg_seek(*file, 150 * 588));
    ASSERT_EQ(mpeg_read(*file, after_seek.data(), 588), 588);
    ASSERT_TRUE(mpeg_seek(*file, 150 * 588));
    ASSERT_EQ(mpeg_read(*file, at_start.data(), 588), 588);
    EXPECT_EQ(at_start, after_seek);  // the same frame both times
    int64_t loud = 0;
    for (int16_t v : at_start) loud += v < 0 ? -v : v;
    EXPECT_GT(loud, 0);  // inside the noise
}

TEST(MpegFile, NotMpegIsUnreadableAndSaysWhy) {
    TempFolder dir;
    const MpegInfo info = probe_mpeg_file(dir.write("junk.mp3", std::string(3000, '\x7f')));
    EXPECT_FALSE(info.readable);
    EXPECT_FALSE(info.problem.empty());
}

TEST(MpegFile, OpensOnlyARegularFileAndNeverWaitsOnAPipe) {
    TempFolder dir;
    const std::string pipe = dir.file("pipe.mp3");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Without a writer the decoder's own open would wait for one for ever.
    const MpegInfo info = probe_mpeg_file(pipe);
    EXPECT_FALSE(info.readable);
    EXPECT_EQ(info.problem, "a named pipe, not a file");
    MpegInfo folder;
    EXPECT_FALSE(open_mpeg_file(dir.path.string(), folder));
    EXPECT_EQ(folder.problem, "a folder, not a file");
}
