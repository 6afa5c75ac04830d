#include "library/tape_dub.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdrom/disc.hpp"
#include "core/playlist.hpp"

namespace {
constexpr int32_t MINUTE = 60 * 75;

std::vector<int16_t> steps_of(const PlayList& list) {
    std::vector<int16_t> steps;
    for (int i = 1; i <= list.step_count; ++i) steps.push_back(list.steps[static_cast<size_t>(i)]);
    return steps;
}

// A table of contents with tracks of the given lengths in minutes, from frame 0; the disc's end.
DiscToc toc_of(const std::vector<double>& minutes, int32_t& disc_length) {
    DiscToc toc;
    int32_t at = 0;
    for (double m : minutes) {
        TocEntry entry;
        entry.start = at;
        toc.entries.push_back(entry);
        at += static_cast<int32_t>(m * MINUTE);
    }
    disc_length = at;
    return toc;
}

std::vector<int16_t> fitted(const std::vector<double>& minutes, double side_minutes) {
    int32_t length = 0;
    const DiscToc toc = toc_of(minutes, length);
    PlayList list;
    fit_tracks_to_sides(list, toc, length, static_cast<int32_t>(side_minutes * MINUTE), 1);
    return steps_of(list);
}
}  // namespace

TEST(FitTracksToSides, APauseGoesWhereASideWouldEndInsideATrack) {
    const struct {
        std::vector<double> tracks;
        double side;
        std::vector<int16_t> want;
    } cases[] = {
        {{20, 20, 10}, 45, {1, 2, 0, 3}},
        {{20, 25, 10}, 45, {1, 2, 0, 3}},       // ending exactly at the side's end still fits
        {{50, 10}, 45, {0, 1, 0, 2}},           // longer than a side: a pause before and after
        {{10, 50, 10}, 45, {1, 0, 2, 0, 3}},
        {{10, 10, 10, 10, 10, 10}, 20, {1, 2, 0, 3, 4, 0, 5, 6}},
        {{}, 45, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fitted(c.tracks, c.side), c.want) << c.tracks.size() << " " << c.side;
}

TEST(FitTracksToSides, TheListStopsWhenItIsFull) {
    // 99 tracks that each need a side of their own would make 198 steps.
    const std::vector<double> tracks(99, 2.0);
    const std::vector<int16_t> steps = fitted(tracks, 1.0);
    int32_t length = 0;
    PlayList list;
    EXPECT_EQ(fit_tracks_to_sides(list, toc_of(tracks, length), length, MINUTE, 1), 49);  // tracks 51..99 left out
    EXPECT_EQ(fit_tracks_to_sides(list, toc_of({20, 20, 10}, length), length, 45 * MINUTE, 1), 0);
    ASSERT_EQ(steps.size(), 100u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_EQ(steps[1], 1);
    EXPECT_EQ(steps[98], 0);
    EXPECT_EQ(steps[99], 50);
}

TEST(FitTracksToSides, TheListPlaysFromItsStartWithTheMarkerAfterIt) {
    int32_t length = 0;
    const DiscToc toc = toc_of({20, 20, 10}, length);
    PlayList list;
    list.programmed = false;
    list.current_step = 7;
    fit_tracks_to_sides(list, toc, length, 45 * MINUTE, 5);
    EXPECT_EQ(list.step_count, 4);
    EXPECT_EQ(list.marker, 5);
    EXPECT_EQ(list.current_step, 1);
    EXPECT_EQ(list.track_uses[0], 1);
    EXPECT_EQ(list.track_uses[3], 1);
    EXPECT_FALSE(list.programmed);
    // The step of the track that plays is the current one.
    fit_tracks_to_sides(list, toc, length, 45 * MINUTE, 3);
    EXPECT_EQ(list.current_step, 4);
}
