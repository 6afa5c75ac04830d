#include "library/playlist_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cdrom/requests.hpp"
#include "core/playlist.hpp"
#include "support/test_rig.hpp"

namespace {
const char* TWELVE_TRACKS =
    "00:02:00\n04:10:33\n07:45:12\n11:02:70\n15:20:00\n19:01:05\n22:40:40\n26:13:13\n30:00:00\n"
    "34:44:44\n39:10:10\n43:21:21\nleadout 48:32:17\n";
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80;

PlayList list_of(std::initializer_list<int16_t> steps) {
    PlayList list;
    for (int16_t s : steps) list.steps[static_cast<size_t>(++list.step_count)] = s;
    list.marker = static_cast<int16_t>(list.step_count + 1);
    return list;
}

std::vector<int16_t> steps_of(const PlayList& list) {
    std::vector<int16_t> steps;
    for (int i = 1; i <= list.step_count; ++i) steps.push_back(list.steps[static_cast<size_t>(i)]);
    return steps;
}

struct PlaylistAppTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACKS);
        rig.start();
        app().playlist = PlayList{};
    }
    App& app() { return *rig.app; }
    PlayList& list() { return app().playlist; }
};
}  // namespace

TEST(RecountUses, CountsEachValueAndFollowsTheLastStepOfTheTrack) {
    PlayList list = list_of({4, 0, 4, 2, 0, 4, 7});
    list.track_uses[9] = 5;  // stale
    recount_uses(list, 4);
    EXPECT_EQ(list.track_uses[4], 3);
    EXPECT_EQ(list.track_uses[0], 2);
    EXPECT_EQ(list.track_uses[2], 1);
    EXPECT_EQ(list.track_uses[9], 0);
    EXPECT_EQ(list.current_step, 6);
    list.current_step = 2;
    recount_uses(list, 11);  // not in the list: the step stays
    EXPECT_EQ(list.current_step, 2);
}

TEST(InsertStep, PutsTheValueAtTheMarker) {
    PlayList list = list_of({1, 2, 3});
    list.marker = 2;
    insert_step(list, 9, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{1, 9, 2, 3}));
    EXPECT_EQ(list.marker, 3);
    EXPECT_EQ(list.track_uses[9], 1);
    insert_step(list, 0, 0);  // a pause
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{1, 9, 0, 2, 3}));
    list.marker = 6;  // past the end: appends
    insert_step(list, 5, 5);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{1, 9, 0, 2, 3, 5}));
    EXPECT_EQ(list.marker, 7);
    EXPECT_EQ(list.current_step, 6);
}

TEST(InsertStep, StopsAtNinetyNineSteps) {
    PlayList list;
    for (int i = 0; i < 120; ++i) insert_step(list, 3, 0);
    EXPECT_EQ(list.step_count, 99);
    EXPECT_EQ(list.marker, 100);
    EXPECT_EQ(list.track_uses[3], 99);
    EXPECT_EQ(list.steps[100], 0);  // nothing written past the list
}

TEST(InsertStep, AStaleMarkerStillInsertsWithinTheList) {
    PlayList list = list_of({1, 2});
    list.marker = 40;
    insert_step(list, 7, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{1, 2, 7}));
    list.marker = 0;
    insert_step(list, 8, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{8, 1, 2, 7}));
}

TEST(DeleteStep, RemovesTheStepAtTheMarker) {
    PlayList list = list_of({5, 6, 7, 8});
    list.marker = 2;
    list.current_step = 3;
    delete_step(list, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{5, 7, 8}));
    EXPECT_EQ(list.marker, 2);
    EXPECT_EQ(list.current_step, 2);  // still the step holding 7
    EXPECT_EQ(list.track_uses[6], 0);
}

TEST(DeleteStep, DoesNothingPastTheLastStepOrOnAnEmptyList) {
    PlayList list = list_of({5, 6});
    delete_step(list, 0);  // marker 3
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{5, 6}));
    // Backspace moves the marker back first, so it deletes the last step.
    --list.marker;
    delete_step(list, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{5}));
    PlayList empty;
    delete_step(empty, 0);
    EXPECT_EQ(empty.step_count, 0);
}

TEST(FillAllTracks, ListsTheTracksInDiscOrder) {
    PlayList list = list_of({9, 9});
    list.current_step = 2;
    fill_all_tracks(list, 4, 0);
    EXPECT_EQ(steps_of(list), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(list.marker, 5);
    EXPECT_EQ(list.current_step, 1);
    EXPECT_EQ(list.track_uses[9], 0);
}

TEST_F(PlaylistAppTest, MarkerKeysMoveWithinTheList) {
    list() = list_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8});  // 20 steps
    struct Case {
        int16_t from;
        int scan;
        int16_t to;
    };
    const Case cases[] = {{5, SCAN_LEFT, 4},  {1, SCAN_LEFT, 1},   {5, SCAN_RIGHT, 6}, {21, SCAN_RIGHT, 21},
                          {3, SCAN_DOWN, 18}, {10, SCAN_DOWN, 21}, {18, SCAN_UP, 3},   {10, SCAN_UP, 1},
                          {9, SCAN_HOME, 1},  {9, SCAN_END, 21}};
    for (const Case& c : cases) {
        list().marker = c.from;
        app().player.shown_track = 4;
        EXPECT_TRUE(move_marker(app(), c.scan));
        EXPECT_EQ(list().marker, c.to) << c.from << " " << c.scan;
        EXPECT_EQ(app().player.shown_track, -1);
    }
    list().marker = 9;
    app().player.shown_track = 4;
    EXPECT_FALSE(move_marker(app(), 73));  // Page Up is no marker key
    EXPECT_EQ(list().marker, 9);
    EXPECT_EQ(app().player.shown_track, 4);
}

TEST_F(PlaylistAppTest, ToggleProgrammedWhileStopped) {
    list() = list_of({7, 3, 9});
    list().marker = 2;
    list().current_step = 3;
    app().player.position.status = CD_STATUS_VALID;
    toggle_programmed(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(list().marker, 4);
    EXPECT_EQ(list().current_step, 1);
    EXPECT_EQ(app().player.current_track, 7);
    list().current_step = 2;
    toggle_programmed(app());
    EXPECT_FALSE(list().programmed);
    EXPECT_EQ(app().player.current_track, 3);  // the track of the step being played
}

TEST_F(PlaylistAppTest, ToggleProgrammedWhilePlayingFollowsThePlayingTrack) {
    list() = list_of({7, 3, 9});
    list().marker = 1;
    app().player.position.status = CD_STATUS_VALID | CD_STATUS_PLAYING;
    app().player.current_track = 9;
    toggle_programmed(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(list().current_step, 3);
    EXPECT_EQ(list().marker, 4);
    EXPECT_EQ(app().player.current_track, 9);
}

TEST_F(PlaylistAppTest, ToggleProgrammedOnAnEmptyListKeepsTheTrack) {
    list().steps[1] = 11;  // left over from an earlier list
    app().player.current_track = 4;
    toggle_programmed(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(app().player.current_track, 4);
    toggle_programmed(app());
    EXPECT_EQ(app().player.current_track, 4);
}

TEST_F(PlaylistAppTest, ClearOrFillAlternates) {
    clear_or_fill(app());
    EXPECT_EQ(list().step_count, 12);
    EXPECT_EQ(list().marker, 13);
    EXPECT_EQ(list().track_uses[12], 1);
    clear_or_fill(app());
    EXPECT_EQ(list().step_count, 0);
    EXPECT_EQ(list().marker, 1);
    EXPECT_EQ(list().track_uses[12], 0);
}

TEST_F(PlaylistAppTest, JumbleKeepsThePlayingStepFirst) {
    list() = list_of({1, 2, 3});
    list().programmed = true;
    list().current_step = 2;
    app().player.current_track = 2;
    app().player.shown_track = 2;
    app().random.seed(7);
    jumble(app());
    EXPECT_EQ(list().steps[1], 2);
    std::vector<int16_t> sorted = steps_of(list());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(app().player.current_track, 2);
    EXPECT_EQ(list().current_step, 1);
}

TEST_F(PlaylistAppTest, JumbleOfTheWholeDiscIsAPermutationThatTheSeedRepeats) {
    std::vector<int16_t> first_run;
    for (int run = 0; run < 2; ++run) {
        list() = PlayList{};
        app().player.current_track = 5;
        app().player.shown_track = 5;
        app().random.seed(42);
        jumble(app());
        EXPECT_TRUE(list().programmed);
        EXPECT_EQ(list().steps[1], 5);  // the playing track
        std::vector<int16_t> steps = steps_of(list());
        if (run == 0) first_run = steps;
        EXPECT_EQ(steps, first_run);
        std::sort(steps.begin(), steps.end());
        for (int16_t i = 1; i <= 12; ++i) EXPECT_EQ(steps[static_cast<size_t>(i - 1)], i);
        EXPECT_EQ(list().marker, 13);
    }
    std::vector<int16_t> in_order(12);
    for (int16_t i = 0; i < 12; ++i) in_order[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    std::swap(in_order[0], in_order[4]);
    EXPECT_NE(first_run, in_order);  // something moved besides the playing track
}

TEST_F(PlaylistAppTest, JumbleOfOneOrTwoStepsLeavesThemAlone) {
    list() = list_of({4, 9});
    list().programmed = true;
    list().current_step = 2;
    app().player.current_track = 9;
    jumble(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(steps_of(list()), (std::vector<int16_t>{4, 9}));
    EXPECT_EQ(list().current_step, 2);
    // Off, on a disc of two tracks: the list becomes the disc and programmed play comes on.
    list().programmed = false;
    app().player.track_count = 2;
    jumble(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(steps_of(list()), (std::vector<int16_t>{1, 2}));
}

TEST_F(PlaylistAppTest, JumbleDoesNotStartPlay) {
    app().player.position.status = CD_STATUS_VALID;
    jumble(app());
    app().player.position = CdPosition{};
    rig.pass();
    EXPECT_FALSE(app().player.position.status & CD_STATUS_PLAYING);
}

TEST_F(PlaylistAppTest, LyricTracksOnly) {
    app().disc.has_lyrics[2] = 1;
    app().disc.has_lyrics[7] = 1;
    app().disc.has_lyrics[12] = 1;
    app().disc.has_lyrics[13] = 1;  // not on this disc
    list() = list_of({1, 1, 1, 1, 1});
    list().current_step = 4;
    lyric_tracks_only(app());
    EXPECT_TRUE(list().programmed);
    EXPECT_EQ(steps_of(list()), (std::vector<int16_t>{2, 7, 12}));
    EXPECT_EQ(list().marker, 4);
    EXPECT_EQ(list().current_step, 1);
    EXPECT_EQ(list().track_uses[1], 0);
}
