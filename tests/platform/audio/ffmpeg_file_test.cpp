/*
 * Checks the audio formats read through FFmpeg from end to end: a known signal is written as WAV,
 * encoded by an outside program, then probed and decoded through a cue sheet or laid out as a
 * folder. Lossless formats must give back each sample, lossy ones the right start, length and
 * sound. Files that only pose as audio must be refused. decode_all leaves rip.cue in the test's
 * folder, and the jump checks parse that same sheet again, so they have to come after it. Encoders
 * that are not installed are skipped, not failed.
 */
#include "platform/audio/ffmpeg_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_file.hpp"
#include "support/audio_fixtures.hpp"
#include "platform/drives/audio_folder.hpp"
#include "support/disc_identity_fixtures.hpp"
#include "support/encoder_fixtures.hpp"
#include "support/tag_fixtures.hpp"

namespace {

// Stereo samples no codec can guess: a noise-like left channel and a ramp on the right.
std::vector<int16_t> lossless_source(int64_t frames) {
    // The seed is fixed, so each call with the same length gives the same samples and a failure
    // can be repeated.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    uint32_t state = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        // The unsigned arithmetic wraps at 2^32 by definition. The upper 16 bits are used because
        // the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        samples[static_cast<size_t>(i) * 2] = static_cast<int16_t>(state >> 16);
        // The ramp climbs by 7 and wraps in 16 bits: i = 7538 gives 32766, and i = 7539 gives
        // 32773, stored as -32763. Neighbouring samples therefore always differ, and a shift by
        // one shows.
        samples[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(i * 7 - 20000);
    }
    return samples;
}

// One way to make a file. program is what have_program looks for before argv is run; extension
// names the target, from which FFmpeg also picks the container.
struct Encoder {
    const char* what;
    const char* program;
    std::vector<std::string> argv;  // "IN" and "OUT" stand for the files
    const char* extension;
};

// argv is a copy, so the table keeps its placeholders. Only an argument that is exactly IN or OUT
// is replaced, never a part of one.
std::vector<std::string> with_files(std::vector<std::string> argv, const std::string& in, const std::string& out) {
    for (auto& a : argv) {
        if (a == "IN") a = in;
        if (a == "OUT") a = out;
    }
    return argv;
}

// The whole file as the reader gives it, from a sheet that names it as rippers do.
std::vector<int16_t> decode_all(const TempFolder& dir, const std::string& name, int64_t frames) {
    const DiscImage image = parse_cue_sheet(
        dir.write("rip.cue", "FILE \"" + name + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    AudioReader reader(image);
    // Counted in CD frames, so the buffer is a whole number of them and may run past the last real
    // sample.
    const int32_t count = image.lead_out - FIRST_TRACK_FRAME;
    std::vector<int16_t> out(static_cast<size_t>(count) * FRAME_SAMPLES * 2);
    reader.read_frames(FIRST_TRACK_FRAME, count, out.data());
    // Cuts off the filling of the last CD frame. With 588 samples to a frame, 530434 samples need
    // 903 frames, which hold 530964, so 530 go. The smaller of the two lengths is taken, so a file
    // that came out short stays short and the caller's size check sees it.
    out.resize(static_cast<size_t>(std::min<int64_t>(frames, int64_t{count} * FRAME_SAMPLES)) * 2);
    return out;
}

}  // namespace

TEST(FfmpegFile, LosslessFormatsDecodeToTheSamplesTheyWereMadeFrom) {
    const Encoder encoders[] = {
        {"WavPack", "wavpack", {"wavpack", "-q", "-y", "IN", "-o", "OUT"}, "wv"},
        {"ALAC in MPEG-4", "ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "IN", "-c:a", "alac", "OUT"}, "m4a"},
        {"TTA", "ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "IN", "-c:a", "tta", "OUT"}, "tta"},
        {"WavPack by FFmpeg", "ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "IN", "-c:a", "wavpack", "OUT"}, "wv"},
        {"Monkey's Audio", "mac", {"mac", "IN", "OUT", "-c2000"}, "ape"},
    };
    // Not a whole number of CD frames nor of any codec's blocks; long enough that moving about
    // in it seeks.
    constexpr int64_t FRAMES = 12 * 44100 + 1234;
    const std::vector<int16_t> source = lossless_source(FRAMES);
    for (const auto& e : encoders) {
        // Goes on to the next encoder instead of skipping the whole test, so those that are
        // installed still count.
        if (!have_program(e.program)) {
            std::printf("skipped %s: no %s here\n", e.what, e.program);
            continue;
        }
        // A new folder for each encoder: two of them write rip.wv, and neither may find the
        // other's file.
        TempFolder dir;
        write_samples(dir.file("source.wav"), source, 2, 44100);
        const std::string name = std::string("rip.") + e.extension;
        ASSERT_TRUE(run_encoder(with_files(e.argv, dir.file("source.wav"), dir.file(name)))) << e.what;
        // A sheet of two tracks naming the rip is the disc its WAV makes, to the IDs.
        const std::string tracks = "\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:05:10\n";
        const DiscImage of_rip = parse_cue_sheet(dir.write("two.cue", "FILE \"" + name + tracks));
        const DiscImage of_wav = parse_cue_sheet(dir.write("wav.cue", "FILE \"source.wav" + tracks));
        EXPECT_EQ(of_rip.lead_out, 150 + cd_frames_of(FRAMES, 44100)) << e.what;
        // The second INDEX is minutes, seconds and frames: 00:05:10 is 5 * 75 + 10 = 385 frames
        // into the file, so the track starts at 535.
        EXPECT_EQ(of_rip.tracks[1].start, 150 + 5 * 75 + 10) << e.what;
        EXPECT_EQ(disc_names_of(of_rip), disc_names_of(of_wav)) << e.what;
        // Only now, since the sheet for the WAV and its names needed the file. From here on the
        // samples can come from nothing but the encoded rip.
        std::filesystem::remove(dir.file("source.wav"));

        const AudioFileInfo info = probe_audio_file(dir.file(name));
        ASSERT_TRUE(info.readable) << e.what << ": " << info.problem;
        EXPECT_EQ(info.samples, FRAMES) << e.what;
        EXPECT_EQ(info.sample_rate, 44100) << e.what;
        EXPECT_EQ(info.channels, 2) << e.what;
        EXPECT_EQ(info.cd_frames, cd_frames_of(FRAMES, 44100)) << e.what;
        const std::vector<int16_t> decoded = decode_all(dir, name, FRAMES);
        ASSERT_EQ(decoded.size(), source.size()) << e.what;
        // The size of the buffer stands for no difference. The loop ends at the first mismatch,
        // which gives one message instead of one for each wrong sample; halving the index turns it
        // into a stereo position.
        size_t first_wrong = decoded.size();
        for (size_t i = 0; i < decoded.size() && first_wrong == decoded.size(); ++i)
            if (decoded[i] != source[i]) first_wrong = i;
        EXPECT_EQ(first_wrong, decoded.size()) << e.what << ": first differs at sample " << first_wrong / 2;

        // Jumps back and forth, as a search does: each frame is still where the source has it.
        const DiscImage image = parse_cue_sheet(dir.file("rip.cue"));
        AudioReader reader(image);
        std::vector<int16_t> frame(FRAME_SAMPLES * 2);
        // The highest frame, 899, ends at sample 900 * 588 = 529200, before the source's 530434,
        // so the comparison below never runs off its end.
        for (const int32_t at : {850, 10, 600, 601, 0, 420, 899, 5, 300}) {
            reader.read_frames(FIRST_TRACK_FRAME + at, 1, frame.data());
            const auto want = source.begin() + static_cast<ptrdiff_t>(at) * FRAME_SAMPLES * 2;
            EXPECT_TRUE(std::equal(frame.begin(), frame.end(), want)) << e.what << " frame " << at;
        }
        // Of the nine reads only 601 follows on from the one before. The bound is lower than the
        // number of jumps, so not each of them has to cost a seek.
        EXPECT_GE(reader.stats().seeks, 5) << e.what;
    }
}

TEST(FfmpegFile, LossyFormatsStartAndEndWhereTheirSourceDid) {
    // Where the format says how (an MPEG-4 edit list, an iTunSMPB tag, Opus's pre-skip), the
    // sound starts on the source's first sample and lasts as long; WMA says nothing, and may be
    // a block of 2048 samples off either way.
    const struct {
        const char* what;
        std::vector<std::string> codec;
        const char* extension;
        int64_t slack;  // samples the start and the length may be off
    } encoders[] = {
        {"AAC in MPEG-4 with an edit list", {"-c:a", "aac", "-b:a", "192k"}, "m4a", 0},
        {"AAC in MPEG-4 with only iTunSMPB",
         {"-c:a", "aac", "-b:a", "192k", "-use_editlist", "0", "-movflags", "use_metadata_tags", "-metadata",
          "iTunSMPB= 00000000 00000400 000002AC 0000000000035D54 00000000 00000000"},
         "m4a",
         0},
        {"Opus in Matroska", {"-c:a", "libopus", "-b:a", "160k"}, "mka", 0},
        {"WMA", {"-c:a", "wmav2", "-b:a", "192k"}, "wma", 2048},
    };
    if (!have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg here";
    // Silence, then a tone that starts and stops at known samples.
    constexpr int64_t FRAMES = 5 * 44100, TONE_FROM = 44100 + 333, TONE_TO = 3 * 44100 + 77;
    std::vector<int16_t> source(static_cast<size_t>(FRAMES) * 2, 0);
    for (int64_t i = TONE_FROM; i < TONE_TO; ++i) {
        // The phase counts from the start of the file, not of the tone, so the tone cuts in at
        // about 10800 and out near -12000. Both are well above the 3000 searched for below; a new
        // start or end should keep that so.
        const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
        source[static_cast<size_t>(i) * 2] = source[static_cast<size_t>(i) * 2 + 1] = v;
    }
    for (const auto& e : encoders) {
        TempFolder dir;
        write_samples(dir.file("source.wav"), source, 2, 44100);
        const std::string name = std::string("rip.") + e.extension;
        ASSERT_TRUE(ffmpeg_encode(dir.file("source.wav"), e.codec, dir.file(name))) << e.what;
        const AudioFileInfo info = probe_audio_file(dir.file(name));
        ASSERT_TRUE(info.readable) << e.what << ": " << info.problem;
        // The probe may report another rate than the source's: 240000 samples at 48000 are 220500
        // at 44100. Multiplying first keeps the division from losing the fraction.
        const int64_t length = info.samples * 44100 / info.sample_rate;
        // Start and end may each be off by the slack, hence twice of it. With a slack of 0 the
        // length must match exactly.
        EXPECT_LE(std::abs(length - FRAMES), e.slack * 2) << e.what << ": " << info.samples << " at " << info.sample_rate;
        const std::vector<int16_t> decoded = decode_all(dir, name, length);
        int64_t first_loud = -1, last_loud = -1;
        for (int64_t i = 0; i < static_cast<int64_t>(decoded.size()) / 2; ++i) {
            // Zero crossings inside the tone are passed over too, which does no harm as only the
            // outermost loud samples count. If none is loud, both stay -1 and fail the checks
            // below.
            if (std::abs(decoded[static_cast<size_t>(i) * 2]) < 3000) continue;
            if (first_loud < 0) first_loud = i;
            last_loud = i;
        }
        // The tone's first and last peaks above the threshold lie a sample or two inside it.
        EXPECT_LE(std::abs(first_loud - TONE_FROM), e.slack + 2) << e.what;
        EXPECT_LE(std::abs(last_loud - (TONE_TO - 1)), e.slack + 2) << e.what;

        // Frames read after jumps hold what the whole decode holds there: a sample off would
        // differ by hundreds.
        const DiscImage image = parse_cue_sheet(dir.file("rip.cue"));
        AudioReader reader(image);
        std::vector<int16_t> frame(FRAME_SAMPLES * 2);
        // The tone covers roughly frames 75 to 225, so 100, 80 and 140 are compared within it and
        // 300 and 250 in the silence after it.
        for (const int32_t at : {300, 100, 250, 80, 140}) {
            reader.read_frames(FIRST_TRACK_FRAME + at, 1, frame.data());
            int worst = 0;
            for (size_t i = 0; i < frame.size(); ++i) {
                const size_t k = static_cast<size_t>(at) * FRAME_SAMPLES * 2 + i;
                if (k < decoded.size()) worst = std::max(worst, std::abs(frame[i] - decoded[k]));
            }
            EXPECT_LT(worst, 200) << e.what << " frame " << at;
        }
    }
}

TEST(FfmpegFile, FilesThatNameOtherFilesOrAreNoAudioAreRefused) {
    TempFolder dir;
    write_ramp(dir.file("source.wav"), 0, 75);
    // source.wav is real audio, so a reader that followed either list would find something
    // playable and report the file as readable.
    const std::pair<const char*, std::string> cases[] = {
        // What names other files is not followed, and what is no audio keeps today's message.
        {"playlist.m4a", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + dir.file("source.wav") + "\n#EXT-X-ENDLIST\n"},
        {"list.wv", "ffconcat version 1.0\nfile '" + dir.file("source.wav") + "'\n"},
        {"noise.wma", std::string(5000, '\x33')},
        {"empty.m4a", ""},
    };
    for (const auto& [name, bytes] : cases) {
        const AudioFileInfo info = probe_audio_file(dir.write(name, bytes));
        EXPECT_FALSE(info.readable) << name;
        EXPECT_EQ(info.problem, "Format not recognised") << name;
        // The descriptor goes straight to the FFmpeg functions, which must refuse the content
        // themselves, without a file name to judge by.
        const int fd = ::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(probe_ffmpeg_descriptor(fd).readable) << name;
        FfmpegInfo opened;
        EXPECT_EQ(open_ffmpeg_descriptor(fd, opened), nullptr) << name;
    }
}

TEST(FfmpegFile, AFolderOfAppleLosslessAndWavPackIsADiscWithTheirTags) {
    if (!have_program("ffmpeg") || !have_program("wavpack")) GTEST_SKIP() << "no ffmpeg or wavpack here";
    TempFolder dir;
    const struct {
        const char* name;
        int32_t frames;
        int32_t extra;
        int track;
        const char* title;
    } files[] = {{"b.m4a", 100, 7, 1, "Première"}, {"a.wv", 60, 0, 2, "二番目"}};
    // The names sort against the track tags: a.wv is track 2 and b.m4a track 1. The titles checked
    // below come out right only if the tags decide the order.
    for (const auto& f : files) {
        write_ramp(dir.file("source.wav"), 0, f.frames, f.extra);
        const std::string target = dir.file(f.name);
        const bool made = std::string(f.name).ends_with(".wv")
                              ? run_encoder({"wavpack", "-q", "-y", dir.file("source.wav"), "-o", target})
                              : ffmpeg_encode(dir.file("source.wav"), {"-c:a", "alac"}, target);
        ASSERT_TRUE(made) << f.name;
        ASSERT_TRUE(write_tags(target, {"Album", "", "Artist", f.title, f.track})) << f.name;
    }
    // A WAV left in the folder could be laid out as a track of its own.
    std::filesystem::remove(dir.file("source.wav"));
    const DiscImage image = layout_audio_folder(dir.path.string());
    ASSERT_EQ(image.tracks.size(), 2u);
    EXPECT_EQ(image.tracks[0].title, "Première");
    EXPECT_EQ(image.tracks[1].title, "二番目");
    // The first file is 100 frames and 7 samples long, and the started frame counts whole: 101.
    // Track 2 thus starts at 251, and its 60 frames put the lead-out at 311.
    EXPECT_EQ(image.tracks[1].start, 150 + 101);
    EXPECT_EQ(image.lead_out, 150 + 101 + 60);
    EXPECT_EQ(image.title, "Album");
    EXPECT_EQ(image.performer, "Artist");
}
