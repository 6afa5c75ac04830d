#include "platform/drives/disc_source.hpp"

#include <gtest/gtest.h>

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

TEST(DiscSources, TheDemoDiscHasFiveShortTracks) {
    DriveState drive;
    load_demo_disc(drive);
    ASSERT_TRUE(drive_ready(drive));
    ASSERT_EQ(drive.highest_track, 5);
    EXPECT_EQ(drive.track_start[1], 150);
    for (int k = 1; k <= 5; ++k) {
        const int32_t end = k < 5 ? drive.track_start[static_cast<size_t>(k + 1)] : drive.lead_out;
        const int32_t length = end - drive.track_start[static_cast<size_t>(k)];
        EXPECT_GE(length, 30 * 75) << k;
        EXPECT_LE(length, 60 * 75) << k;
    }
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
