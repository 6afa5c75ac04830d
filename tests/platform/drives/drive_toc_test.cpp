#include "platform/drives/drive_toc.hpp"

#include <gtest/gtest.h>

#include "support/physical_fixtures.hpp"

namespace {
DriveToc toc_of(std::vector<int32_t> starts, int32_t lead_out, std::vector<uint8_t> controls, int32_t session = 0) {
    return DriveToc{std::move(starts), std::move(controls), lead_out, session};
}

std::vector<std::pair<int32_t, int32_t>> spans(const std::vector<AudioRange>& ranges) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const AudioRange& r : ranges) out.emplace_back(r.start, r.end);
    return out;
}
}  // namespace

TEST(DriveToc, IsReadTrackByTrackWithTheLeadOutAndTheControlBits) {
    FakeCdromIoctl io;
    io.open();
    answer_toc(io, FakeDisc{{150, 4500, 9000}, 13500, {false, false, true}, 3});
    DriveToc toc;
    int error = 0;
    ASSERT_TRUE(read_drive_toc(io, toc, error));
    EXPECT_EQ(toc.starts, (std::vector<int32_t>{150, 4500, 9000}));
    EXPECT_EQ(toc.controls, (std::vector<uint8_t>{0, 0, CONTROL_DATA_TRACK}));
    EXPECT_EQ(toc.lead_out, 13500);
    // Asked by the disc's own numbers, in MSF.
    const std::vector<IoctlCall> entries = io.calls_of(CDROMREADTOCENTRY);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].data[0], 3);
    EXPECT_EQ(entries[3].data[0], CDROM_LEADOUT);
    EXPECT_EQ(entries[0].data[2], CDROM_MSF);

    // In the tray the tracks count from 1, whatever the disc calls its first.
    DriveState drive;
    insert_drive_toc(drive, toc);
    EXPECT_EQ(drive.lowest_track, 1);
    EXPECT_EQ(drive.highest_track, 3);
    EXPECT_EQ(drive.track_start[1], 150);
    EXPECT_EQ(drive.track_control[3], 0x40);
    EXPECT_EQ(drive.lead_out, 13500);
}

TEST(DriveToc, ATableThatMakesNoDiscIsNotTaken) {
    const FakeDisc cases[] = {
        {{150, 150}, 900, {}, 1},    // two tracks at one address
        {{150, 4500}, 4000, {}, 1},  // the lead-out before the last track
        {{}, 900, {}, 1},            // a header with no tracks
    };
    for (const FakeDisc& disc : cases) {
        FakeCdromIoctl io;
        io.open();
        answer_toc(io, disc);
        DriveToc toc;
        int error = 0;
        EXPECT_FALSE(read_drive_toc(io, toc, error)) << disc.starts.size();
        EXPECT_EQ(error, EINVAL);
    }
    FakeCdromIoctl empty;
    empty.open();
    empty.fail_all(CDROMREADTOCHDR, ENOMEDIUM);
    DriveToc toc;
    int error = 0;
    EXPECT_FALSE(read_drive_toc(empty, toc, error));
    EXPECT_EQ(error, ENOMEDIUM);
}

TEST(DriveToc, SoundLiesInTheAudioTracksAndNotInAnEnhancedCdsSecondSession) {
    // Audio, audio, data: one run of sound.
    EXPECT_EQ(spans(audio_ranges(toc_of({150, 4500, 9000}, 13500, {0, 0, 4}))),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 8850}}));
    // A data track first, as on a game disc.
    EXPECT_EQ(spans(audio_ranges(toc_of({150, 4500}, 9000, {4, 0}))),
              (std::vector<std::pair<int32_t, int32_t>>{{4350, 8850}}));
    // An Enhanced CD: the first session's lead-out and the second's lead-in are no sound.
    EXPECT_EQ(spans(audio_ranges(toc_of({150, 30000}, 40000, {0, 4}, 30000))),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 30000 - SESSION_GAP_FRAMES - 150}}));
    EXPECT_TRUE(audio_ranges(toc_of({150}, 9000, {4})).empty());
}

TEST(DriveToc, APlayIsFittedToTheSound) {
    const std::vector<AudioRange> ranges = {{100, 200}, {300, 400}};
    struct Case {
        int32_t start, end;
        bool plays;
        int32_t want_start, want_end;
    };
    const Case cases[] = {
        {120, 180, true, 120, 180},   // inside
        {0, 150, true, 100, 150},     // from before the sound
        {150, 1000, true, 150, 400},  // past the end
        {200, 300, false, 0, 0},      // only between
        {450, 500, false, 0, 0},      // after all of it
        {180, 350, true, 180, 350},   // over a gap: the gap sounds as silence
    };
    for (const Case& c : cases) {
        int32_t start = c.start, end = c.end;
        EXPECT_EQ(fit_play_to_audio(ranges, start, end), c.plays) << c.start << ".." << c.end;
        if (!c.plays) continue;
        EXPECT_EQ(start, c.want_start) << c.start;
        EXPECT_EQ(end, c.want_end) << c.start;
    }
}
