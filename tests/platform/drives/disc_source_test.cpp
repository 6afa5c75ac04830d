#include "platform/drives/disc_source.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/drives/audio_folder.hpp"
#include "platform/drives/demo_disc.hpp"
#include "support/audio_fixtures.hpp"
#include "support/changer_fixture.hpp"
#include "support/disc_identity_fixtures.hpp"
#include "support/drive_fixtures.hpp"
#include "support/tag_fixtures.hpp"

namespace {
std::string problem_of(const std::vector<std::string>& lines) {
    DiscLayout layout;
    std::string problem;
    EXPECT_FALSE(parse_disc_description(lines, "x.disc", layout, problem));
    EXPECT_TRUE(layout.track_starts.empty());
    return problem;
}
}  // namespace

TEST(DiscDescription, ReadsStartsAndTheLeadOut) {
    const std::vector<std::string> lines = {
        "# a silent disc", "", "00:02:00", "  03:10:25  ", "\t", "59:59:74", "  # comment", "LEADOUT  75:00:00", ""};
    DiscLayout layout;
    std::string problem;
    ASSERT_TRUE(parse_disc_description(lines, "x.disc", layout, problem)) << problem;
    EXPECT_EQ(layout.track_starts, (std::vector<int32_t>{150, 3 * 4500 + 10 * 75 + 25, 59 * 4500 + 59 * 75 + 74}));
    EXPECT_EQ(layout.lead_out, 75 * 4500);
}

TEST(DiscDescription, AcceptsAByteOrderMarkAndOneDigitParts) {
    DiscLayout layout;
    std::string problem;
    ASSERT_TRUE(parse_disc_description({"\xEF\xBB\xBF"
                                        "0:2:0",
                                        "leadout 1:0:0"},
                                       "x.disc", layout, problem))
        << problem;
    EXPECT_EQ(layout.track_starts, std::vector<int32_t>{150});
    EXPECT_EQ(layout.lead_out, 4500);
}

TEST(DiscDescription, NamesTheFileLineAndFault) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"00:02:00", "1:2", "leadout 05:00:00"}, "x.disc:2: \"1:2\" is not MM:SS:FF"},
        {{"00:02:00", "00:60:00", "leadout 05:00:00"},
         "x.disc:2: \"00:60:00\" has seconds above 59 or frames above 74"},
        {{"00:02:75", "leadout 05:00:00"}, "x.disc:1: \"00:02:75\" has seconds above 59 or frames above 74"},
        {{"00:01:74", "leadout 05:00:00"}, "x.disc:1: track 1 starts before 00:02:00"},
        {{"00:02:00", "#", "01:00:00", "01:00:00", "leadout 05:00:00"},
         "x.disc:4: track 3 does not start after track 2"},
        {{"00:02:00", "leadout 00:02:00"}, "x.disc:2: lead-out does not come after the last track's start"},
        {{"leadout 05:00:00"}, "x.disc:1: lead-out before any track"},
        {{"00:02:00", "leadout 05:00:00", "", "06:00:00"}, "x.disc:4: text after the lead-out"},
        {{"00:02:00", "01:00:00"}, "x.disc:2: no lead-out line"},
        {{}, "x.disc:1: no tracks and no lead-out"},
        {{"00:02:00 # intro", "leadout 05:00:00"}, "x.disc:1: \"00:02:00 # intro\" is not MM:SS:FF"},
        {{"00:02:00", "leadout"}, "x.disc:2: \"leadout\" is not MM:SS:FF"},
        {{"00:02:00", "100:00:00"}, "x.disc:2: \"100:00:00\" is not MM:SS:FF"},
    };
    for (const auto& [lines, want] : cases) EXPECT_EQ(problem_of(lines), want);
}

TEST(DiscDescription, RefusesAHundredthTrack) {
    std::vector<std::string> lines;
    for (int k = 0; k < 100; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:00", k / 2, 2 + (k % 2) * 30);
        lines.push_back(text);
    }
    lines.push_back("leadout 60:00:00");
    EXPECT_EQ(problem_of(lines), "x.disc:100: more than 99 tracks");
    lines.erase(lines.begin() + 99);
    DiscLayout layout;
    std::string problem;
    EXPECT_TRUE(parse_disc_description(lines, "x.disc", layout, problem)) << problem;
    EXPECT_EQ(layout.track_starts.size(), 99u);
}

TEST(DiscSources, ADiscFileFillsTheDrive) {
    DriveFixtureDir dir;
    const std::string path = dir.write("two.disc", "00:02:00\r\n01:00:00\r\nleadout 02:00:00\r\n");
    DriveState drive;
    load_disc_file(drive, path);
    EXPECT_TRUE(drive_ready(drive));
    EXPECT_EQ(drive.lowest_track, 1);
    EXPECT_EQ(drive.highest_track, 2);
    EXPECT_EQ(drive.track_start[1], 150);
    EXPECT_EQ(drive.track_start[2], 4500);
    EXPECT_EQ(drive.lead_out, 9000);
    EXPECT_EQ(drive.head_position, 0);
    EXPECT_EQ(drive_problem(drive), "");
}

TEST(DiscSources, ADataLineInADiscFileGivesTheDiscIdsOfItsSheet) {
    // An Enhanced CD: two audio tracks, then the data session. Its sheet's image is sparse, so
    // the disc can be as long as a real one.
    DriveFixtureDir dir;
    const std::string image = dir.write("disc.bin", "");
    std::filesystem::resize_file(image, 59850ull * 2352);
    const std::string sheet = dir.write("disc.cue",
                                        "FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                        " TRACK 02 AUDIO\n  INDEX 01 04:24:50\n TRACK 03 MODE1/2352\n  INDEX 01 08:51:25\n");
    const std::string described =
        dir.write("disc.disc", "00:02:00\n04:26:50\nDATA 08:53:25\nleadout 13:20:00\n");
    const auto names_in = [](const DriveState& drive) {
        std::vector<int32_t> starts;
        std::vector<bool> data;
        for (int t = drive.lowest_track; t <= drive.highest_track; ++t) {
            starts.push_back(drive.track_start[static_cast<size_t>(t)]);
            data.push_back((drive.track_control[static_cast<size_t>(t)] & (CONTROL_DATA << 4)) != 0);
        }
        return disc_names_of(starts, data, drive.lead_out);
    };
    DriveState from_sheet, from_description;
    load_cue_sheet(from_sheet, sheet);
    load_disc_file(from_description, described);
    ASSERT_TRUE(drive_ready(from_sheet)) << drive_problem(from_sheet);
    ASSERT_TRUE(drive_ready(from_description)) << drive_problem(from_description);
    EXPECT_EQ(from_description.track_start[3], 40000);
    EXPECT_EQ(from_description.track_control[3], CONTROL_DATA << 4);
    EXPECT_EQ(from_description.track_control[2], 0);
    EXPECT_EQ(from_description.lead_out, 60000);
    const DiscNames names = names_in(from_description);
    EXPECT_EQ(names, names_in(from_sheet));
    EXPECT_EQ(names.musicbrainz.size(), 28u);
    // Without the data line it is another disc at MusicBrainz.
    DriveState all_audio;
    load_disc_file(all_audio, dir.write("audio.disc", "00:02:00\n04:26:50\n08:53:25\nleadout 13:20:00\n"));
    EXPECT_NE(names_in(all_audio).musicbrainz, names.musicbrainz);
}

TEST(DiscSources, AMalformedDiscFileLeavesNoDiscAndSaysWhy) {
    DriveFixtureDir dir;
    const std::string path = dir.write("bad.disc", "00:02:00\nseven\nleadout 02:00:00\n");
    DriveState drive;
    load_demo_disc(drive);
    load_disc_file(drive, path);
    EXPECT_FALSE(drive.disc_present);
    EXPECT_FALSE(drive_ready(drive));
    EXPECT_FALSE(drive.door_open);
    EXPECT_EQ(drive.highest_track, 0);
    EXPECT_EQ(drive_problem(drive), path + ":2: \"seven\" is not MM:SS:FF");
}

TEST(DiscSources, TheDemoDiscIsTheSongsOfTheRenderer) {
    DriveState drive;
    const std::unique_ptr<DiscAudio> audio = load_demo_disc(drive);
    ASSERT_TRUE(drive_ready(drive));
    const std::vector<int32_t> starts = demo_track_starts_redbook();
    ASSERT_EQ(drive.highest_track, starts.size());
    for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(drive.track_start[k + 1], starts[k]) << k;
    EXPECT_EQ(drive.track_start[1], 150);
    EXPECT_EQ(drive.lead_out, demo_leadout_redbook());
    ASSERT_NE(audio, nullptr);
    std::vector<int16_t> got(2 * 588 * 2), want(2 * 588 * 2);
    audio->render(1000, 2, got.data());
    demo_render(1000, 2, want.data());
    EXPECT_EQ(got, want);
    EXPECT_NE(got, std::vector<int16_t>(got.size(), 0));
}

TEST(DiscSources, ACueSheetGivesItsTracksAndItsSound) {
    TempFolder dir;
    write_ramp(dir.file("rip.wav"), 500, 200);
    const std::string sheet = dir.write("rip.cue",
                                        "FILE \"rip.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    FLAGS DCP PRE\n    INDEX 01 00:01:00\n");
    DriveState drive;
    const std::unique_ptr<DiscAudio> audio = load_cue_sheet(drive, sheet);
    ASSERT_TRUE(drive_ready(drive)) << drive_problem(drive);
    ASSERT_EQ(drive.highest_track, 2);
    EXPECT_EQ(drive.track_start[1], 150);
    EXPECT_EQ(drive.track_start[2], 225);
    EXPECT_EQ(drive.lead_out, 350);
    EXPECT_EQ(drive.track_control[1], 0);
    EXPECT_EQ(drive.track_control[2], (CONTROL_COPY_PERMITTED | CONTROL_PRE_EMPHASIS) << 4);
    ASSERT_NE(audio, nullptr);
    std::vector<int16_t> frame(588 * 2);
    audio->render(150 + 42, 1, frame.data());
    EXPECT_EQ(frame[0], ramp_left(500, 42));
    EXPECT_EQ(frame[2 * 587 + 1], ramp_right(587));
}

TEST(DiscSources, AMissingDataFilePlaysTheAudioAndSaysWhatIsMissing) {
    TempFolder dir;
    write_ramp(dir.file("02.wav"), 500, 200);
    const std::string sheet = dir.write("enhanced.cue",
                                        "FILE \"<Filename>.iso\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                        "FILE \"02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    DriveState drive;
    const std::unique_ptr<DiscAudio> audio = load_cue_sheet(drive, sheet);
    ASSERT_TRUE(drive_ready(drive)) << drive_problem(drive);
    EXPECT_EQ(drive.highest_track, 2);
    EXPECT_EQ(drive.track_control[1], CONTROL_DATA << 4);
    EXPECT_EQ(drive_problem(drive), "enhanced.cue:2: the data file of TRACK 01 is missing; its place is silent");
    ASSERT_NE(audio, nullptr);
    std::vector<int16_t> frame(588 * 2);
    audio->render(150 + 42, 1, frame.data());
    EXPECT_EQ(frame[0], ramp_left(500, 42));
}

TEST(DiscSources, ASheetThatMakesNoDiscGivesItsFault) {
    TempFolder dir;
    const std::string sheet =
        dir.write("bad.cue", "FILE \"missing.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    std::string fault;
    try {
        parse_cue_sheet(sheet);
    } catch (const CueError& error) {
        fault = error.what();
    }
    ASSERT_NE(fault, "");
    DriveState drive;
    load_demo_disc(drive);
    EXPECT_EQ(load_cue_sheet(drive, sheet), nullptr);
    EXPECT_FALSE(drive.disc_present);
    EXPECT_FALSE(drive.door_open);
    EXPECT_EQ(drive_problem(drive), fault);
}

TEST(DiscSources, AFolderOfAudioFilesIsADiscOfThoseTracks) {
    TempFolder dir;
    write_ramp(dir.file("01 first.wav"), 0, 100);
    write_ramp(dir.file("02 second.flac"), 0, 60, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    DriveState drive;
    const std::unique_ptr<DiscAudio> audio = load_folder(drive, dir.path.string());
    ASSERT_TRUE(drive_ready(drive)) << drive_problem(drive);
    ASSERT_EQ(drive.highest_track, 2);
    EXPECT_EQ(drive.track_start[1], 150);
    EXPECT_EQ(drive.track_start[2], 250);
    EXPECT_EQ(drive.lead_out, 310);
    EXPECT_NE(audio, nullptr);

    TempFolder empty;
    load_folder(drive, empty.path.string());
    EXPECT_FALSE(drive.disc_present);
    EXPECT_NE(drive_problem(drive), "");
}

TEST(DiscSources, AFolderOfSheetsIsAChangerThatCountsRound) {
    TempFolder dir;
    write_two_disc_changer(dir);
    const std::pair<size_t, int> cases[] = {{0, 1}, {1, 2}, {2, 1}, {5, 2}};
    for (const auto& [slot, tracks] : cases) {
        DriveState drive;
        EXPECT_NE(load_folder(drive, dir.path.string(), slot), nullptr) << slot;
        EXPECT_EQ(drive.highest_track, tracks) << slot;
        EXPECT_EQ(drive.lead_out, tracks == 1 ? 170 : 180) << slot;
    }
}

TEST(DiscSources, ATwoDiscSetInOneFolderIsAChangerByDiscNumber) {
    // Disc 1 has three tracks, disc 2 two; their track numbers repeat, and their names put the
    // second disc's tracks among the first's.
    TempFolder dir;
    const struct {
        const char* name;
        int32_t frames;
        int track;
        const char* disc;
    } files[] = {{"a01.flac", 100, 1, "1/2"}, {"a02.flac", 50, 1, "2/2"}, {"b01.flac", 60, 2, "1/2"},
                 {"b02.flac", 70, 2, "2/2"}, {"c01.flac", 80, 3, "1"}};
    for (const auto& f : files) {
        write_ramp(dir.file(f.name), 0, f.frames, 0, FLAC_16);
        ASSERT_TRUE(write_tags(dir.file(f.name), {"Set", "", "Band", f.name, f.track}));
        ASSERT_TRUE(write_disc_number(dir.file(f.name), f.disc));
    }
    EXPECT_TRUE(folder_is_changer(dir.path.string()));
    const struct {
        size_t slot;
        std::vector<int32_t> starts;
        int32_t lead_out;
    } cases[] = {{0, {150, 250, 310}, 390}, {1, {150, 200}, 270}, {2, {150, 250, 310}, 390}};
    for (const auto& c : cases) {
        DriveState drive;
        EXPECT_NE(load_folder(drive, dir.path.string(), c.slot), nullptr) << c.slot;
        std::vector<int32_t> starts;
        for (int t = 1; t <= drive.highest_track; ++t) starts.push_back(drive.track_start[static_cast<size_t>(t)]);
        EXPECT_EQ(starts, c.starts) << c.slot;
        EXPECT_EQ(drive.lead_out, c.lead_out) << c.slot;
    }
    // Disc 2 is the disc its files make in a folder of their own, to the IDs.
    TempFolder alone;
    for (const char* name : {"a02.flac", "b02.flac"})
        std::filesystem::copy_file(dir.file(name), alone.file(name));
    EXPECT_EQ(disc_names_of(layout_audio_folder(dir.path.string(), 1)),
              disc_names_of(layout_audio_folder(alone.path.string())));
}

TEST(DiscSources, ADiscFileHasNoSound) {
    DriveFixtureDir dir;
    DriveState drive;
    load_disc_file(drive, dir.write("s.disc", "00:02:00\nleadout 01:00:00\n"));
    EXPECT_TRUE(drive_ready(drive));
    EXPECT_FALSE(drive.audible);
}

TEST(DiscSources, AnEmptyDriveHasItsDoorClosedAndNoDisc) {
    DriveState drive;
    load_demo_disc(drive);
    load_empty_drive(drive);
    EXPECT_FALSE(drive.door_open);
    EXPECT_FALSE(drive.disc_present);
    EXPECT_EQ(drive.highest_track, 0);
    EXPECT_EQ(drive_problem(drive), "");
}

TEST(DiscSources, ALongProblemIsCutToFit) {
    DriveState drive;
    drive_set_problem(drive, std::string(1000, 'x'));
    EXPECT_EQ(drive_problem(drive), std::string(DRIVE_PROBLEM_SIZE - 1, 'x'));
}
