#include "platform/drives/demo_disc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/files.hpp"

// The library files are generated from the melody tables; to write them again after a change
// of the tables, run this suite with TUNEDEK_WRITE_DEMO_LIBRARY=<folder> (normally demo/library).

namespace {

constexpr int FRAME_VALUES = DEMO_SAMPLES_PER_FRAME * 2;

std::vector<int16_t> render(int32_t frame, int32_t count) {
    std::vector<int16_t> samples(static_cast<size_t>(count) * FRAME_VALUES, 12345);
    demo_render(frame, count, samples.data());
    return samples;
}

int peak(const std::vector<int16_t>& samples) {
    int most = 0;
    for (int16_t v : samples) most = std::max(most, std::abs(static_cast<int>(v)));
    return most;
}

int32_t track_end(int track) {
    const auto starts = demo_track_starts_redbook();
    return track < demo_track_count() ? starts[track] : demo_leadout_redbook();
}

std::string expected_idnum() {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", demo_leadout_redbook() - demo_track_starts_redbook().front());
    return text;
}

std::string library_folder() { return std::string(TUNEDEK_SOURCE_DIR) + "/demo/library"; }

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < bytes.size()) {
        const size_t end = bytes.find("\r\n", begin);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF";
            break;
        }
        lines.push_back(bytes.substr(begin, end - begin));
        begin = end + 2;
    }
    return lines;
}

// Frame of the first timed line of a lyrics file, from the start of its track.
int32_t first_line_time(const std::string& bytes) {
    for (const std::string& line : crlf_lines(bytes))
        if (!line.empty() && line[0] != ';') return std::atoi(line.substr(0, 8).c_str());
    return -1;
}

double loudness(int32_t frame, int32_t count) {
    double sum = 0;
    const auto samples = render(frame, count);
    for (int16_t v : samples) sum += static_cast<double>(v) * v;
    return sum / static_cast<double>(samples.size());
}

}  // namespace

TEST(DemoDisc, TableOfContentsStartsAtTwoSecondsAndRunsToTheLeadOut) {
    const auto starts = demo_track_starts_redbook();
    ASSERT_GE(demo_track_count(), 5);
    ASSERT_EQ(starts.size(), static_cast<size_t>(demo_track_count()));
    EXPECT_EQ(starts.front(), 150);
    for (int k = 0; k < demo_track_count(); ++k) {
        const int32_t length = track_end(k + 1) - starts[k];
        EXPECT_GE(length, 30 * 75) << "track " << k + 1;
        EXPECT_LE(length, 70 * 75) << "track " << k + 1;
    }
    EXPECT_GT(demo_leadout_redbook(), starts.back());
}

TEST(DemoDisc, EveryTrackHasATitle) {
    EXPECT_STREQ(demo_disc_title(), "Tunedek Demo Disc");
    for (int track = 1; track <= demo_track_count(); ++track) EXPECT_STRNE(demo_track_title(track), "") << track;
    EXPECT_STREQ(demo_track_title(0), "");
    EXPECT_STREQ(demo_track_title(demo_track_count() + 1), "");
}

TEST(DemoRender, TheSameFramesGiveTheSameSamples) {
    const auto first = render(5000, 20);
    render(12000, 7);  // something else in between
    EXPECT_EQ(render(5000, 20), first);
}

TEST(DemoRender, OneCallEqualsFrameByFrameInAnyOrder) {
    const auto starts = demo_track_starts_redbook();
    const int32_t ranges[] = {1000, starts[1] - 5, 145, demo_leadout_redbook() - 5};
    for (int32_t from : ranges) {
        const auto whole = render(from, 10);
        std::vector<int16_t> pieces(whole.size());
        for (int i = 9; i >= 0; --i) demo_render(from + i, 1, pieces.data() + static_cast<size_t>(i) * FRAME_VALUES);
        EXPECT_EQ(pieces, whole) << "frames from " << from;
    }
}

TEST(DemoRender, EverySongSoundsInStereo) {
    const auto starts = demo_track_starts_redbook();
    for (int k = 0; k < demo_track_count(); ++k) {
        const int32_t middle = (starts[k] + track_end(k + 1)) / 2;
        const auto samples = render(middle, 75);
        EXPECT_GT(peak(samples), 3000) << "track " << k + 1;
        EXPECT_LT(peak(samples), 32767) << "track " << k + 1;  // no clipping
        bool differ = false;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) differ = differ || samples[i] != samples[i + 1];
        EXPECT_TRUE(differ) << "track " << k + 1;
    }
}

TEST(DemoRender, SilentBeforeTrackOneBetweenSongsAndFromTheLeadOut) {
    EXPECT_EQ(peak(render(0, 150)), 0);
    EXPECT_EQ(peak(render(-20, 10)), 0);
    EXPECT_EQ(peak(render(demo_leadout_redbook(), 30)), 0);
    for (int track = 1; track <= demo_track_count(); ++track) {
        EXPECT_EQ(peak(render(track_end(track) - 100, 100)), 0) << "end of track " << track;
        EXPECT_GT(peak(render(track_end(track) - 300, 100)), 0) << "track " << track << " ends in a gap too long";
    }
}

TEST(DemoRender, FillsNothingForNoFrames) {
    int16_t guard[4] = {7, 7, 7, 7};
    demo_render(1000, 0, guard);
    EXPECT_EQ(guard[0], 7);
}

TEST(DemoLibrary, FileNamesCarryTheIdnumOfTheTableOfContents) {
    const auto files = demo_library_files();
    ASSERT_EQ(files.size(), static_cast<size_t>(demo_track_count() + 1));
    const std::string stem = "CD" + expected_idnum();
    EXPECT_EQ(files[0].first, stem + ".CD");
    for (int track = 1; track <= demo_track_count(); ++track) {
        const std::string extension = track < 10 ? ".T0" + std::to_string(track) : ".T" + std::to_string(track);
        EXPECT_EQ(files[track].first, stem + extension);
    }
}

TEST(DemoLibrary, InformationFileHoldsTheTitlesAndAnEmptyPlayList) {
    const auto lines = crlf_lines(demo_library_files()[0].second);
    ASSERT_EQ(lines.size(), static_cast<size_t>(demo_track_count() + 2));
    EXPECT_EQ(lines[0], "Tunedek Demo Disc");
    EXPECT_EQ(lines[2], "Fr\x8Are Jacques");  // code page 437
    EXPECT_EQ(lines.back(), "");
}

TEST(DemoLibrary, LyricLinesAreTimedInsideTheirTrack) {
    const auto files = demo_library_files();
    const auto starts = demo_track_starts_redbook();
    for (int track = 1; track <= demo_track_count(); ++track) {
        const auto lines = crlf_lines(files[track].second);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0].substr(0, 9), "; TITLE: ");
        EXPECT_EQ(lines[1], "; CD   : Tunedek Demo Disc");
        int32_t last = 0;
        int timed = 0;
        for (const std::string& line : lines) {
            if (line[0] == ';') continue;
            ASSERT_GT(line.size(), 9u) << line;
            EXPECT_EQ(line[8], ' ') << line;
            EXPECT_NE(line[9], ' ') << line;
            const int32_t time = std::atoi(line.substr(0, 8).c_str());
            EXPECT_GT(time, last) << "track " << track << ": " << line;
            last = time;
            ++timed;
        }
        EXPECT_GE(timed, 4) << "track " << track;
        EXPECT_LT(last, track_end(track) - starts[track - 1]) << "track " << track;
    }
}

TEST(DemoLibrary, TheFirstLineStartsWhereTheTuneDoes) {
    // Before the first line only the accompaniment plays; the tune makes it clearly louder.
    const auto files = demo_library_files();
    const auto starts = demo_track_starts_redbook();
    for (int track = 1; track <= demo_track_count(); ++track) {
        const int32_t at = starts[track - 1] + first_line_time(files[track].second);
        EXPECT_GT(loudness(at, 6), 2 * loudness(at - 6, 6)) << "track " << track;
    }
}

TEST(DemoLibrary, CommittedFilesAreTheGeneratedOnes) {
    std::map<std::string, std::string> committed;
    for (const auto& entry : std::filesystem::directory_iterator(library_folder())) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.') committed[name] = read_bytes(entry.path());
    }
    std::map<std::string, std::string> generated;
    for (const auto& [name, bytes] : demo_library_files()) generated[name] = bytes;
    for (const auto& [name, bytes] : generated) {
        ASSERT_TRUE(committed.count(name)) << name << " is missing from demo/library";
        EXPECT_EQ(committed[name], bytes) << name << " differs from the melody tables";
    }
    for (const auto& [name, bytes] : committed) EXPECT_TRUE(generated.count(name)) << name << " is left over";
}

TEST(DemoLibrary, WritesTheFilesWhenAsked) {
    const char* folder = std::getenv("TUNEDEK_WRITE_DEMO_LIBRARY");
    if (!folder || !*folder) GTEST_SKIP() << "set TUNEDEK_WRITE_DEMO_LIBRARY to a folder to write the library";
    for (const auto& [name, bytes] : demo_library_files()) write_file_atomic(std::string(folder) + "/" + name, bytes);
}
