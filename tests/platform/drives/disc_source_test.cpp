#include "platform/drives/disc_source.hpp"

#include <gtest/gtest.h>

#include "platform/drives/demo_disc.hpp"
#include "support/audio_fixtures.hpp"
#include "support/changer_fixture.hpp"
#include "support/drive_fixtures.hpp"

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
