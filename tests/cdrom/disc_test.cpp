#include "cdrom/disc.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "cdrom/requests.hpp"
#include "support/recording_drives.hpp"

namespace {
// A scripted disc: Red Book track starts, the lead-out, a Q channel position, the status bits.
struct ScriptedDisc {
    int lowest = 1;
    std::vector<int32_t> starts;  // Red Book frames of tracks lowest..
    int32_t lead_out = 0;         // Red Book frames
    int32_t position = 0;         // Red Book frames, for the Q channel
    bool playing = false;
    bool paused = false;

    static void put(uint8_t* block, size_t minute, size_t second, size_t frame, int32_t red_book) {
        block[minute] = static_cast<uint8_t>(red_book / 4500);
        block[second] = static_cast<uint8_t>(red_book / 75 % 60);
        block[frame] = static_cast<uint8_t>(red_book % 75);
    }

    void attach(RecordingDrives& drives) {
        drives.answer = [this](int16_t, DeviceRequest& r) {
            uint16_t status = REQUEST_DONE | (playing ? REQUEST_BUSY : 0);
            if (r.bytes[2] == CMD_IOCTL_INPUT) {
                uint8_t* b = r.control;
                const int highest = lowest + static_cast<int>(starts.size()) - 1;
                switch (b[0]) {
                    case IOCTL_AUDIO_DISK_INFO:
                        b[1] = static_cast<uint8_t>(lowest);
                        b[2] = static_cast<uint8_t>(highest);
                        put(b, 5, 4, 3, lead_out);
                        break;
                    case IOCTL_AUDIO_TRACK_INFO:
                        if (b[1] >= lowest && b[1] <= highest) {
                            put(b, 4, 3, 2, starts[static_cast<size_t>(b[1] - lowest)]);
                            b[6] = static_cast<uint8_t>(0x10 + b[1]);
                        } else {
                            status |= REQUEST_ERROR | 8;
                        }
                        break;
                    case IOCTL_AUDIO_QCHANNEL:
                        b[1] = 1;
                        b[2] = 9;  // deliberately wrong: the track comes from the table
                        b[3] = 1;
                        b[4] = 0, b[5] = 7, b[6] = 8;
                        put(b, 8, 9, 10, position);
                        break;
                    case IOCTL_AUDIO_STATUS:
                        b[1] = paused ? 1 : 0;
                        break;
                    case IOCTL_DEVICE_STATUS:
                        b[1] = 2;  // closed, unlocked
                        break;
                }
            }
            set_request_status(r, status);
        };
    }
};

// Twelve tracks, one minute apart from 00:02:00; lead-out at 12:02:00.
ScriptedDisc twelve_tracks() {
    ScriptedDisc disc;
    for (int k = 0; k < 12; ++k) disc.starts.push_back(150 + k * 4500);
    disc.lead_out = 150 + 12 * 4500;
    return disc;
}

DiscToc read_toc(RecordingDrives& drives) {
    DiscToc toc;
    cd_read_toc(drives, 3, toc);
    return toc;
}
}  // namespace

TEST(FrameArithmetic, MsfToFrames) {
    struct Case {
        int16_t m, s, f;
        int32_t frames;
    };
    const Case cases[] = {{74, 59, 74, 337499}, {0, 59, 74, 4499}, {1, 0, 0, 4500}, {0, 0, 0, 0}, {59, 58, 0, 269850}};
    for (const auto& c : cases) EXPECT_EQ(msf_to_frames(c.m, c.s, c.f), c.frames) << c.frames;
}

TEST(FrameArithmetic, FramesToMsf) {
    struct Case {
        int32_t frames;
        int16_t m, s, f;
    };
    const Case cases[] = {{337499, 74, 59, 74}, {4499, 0, 59, 74}, {4500, 1, 0, 0},
                          {0, 0, 0, 0},         {-150, 0, -2, 0},  {-4501, -1, 0, -1}};
    for (const auto& c : cases) {
        int16_t m = 99, s = 99, f = 99;
        frames_to_msf(c.frames, m, s, f);
        EXPECT_EQ(m, c.m) << c.frames;
        EXPECT_EQ(s, c.s) << c.frames;
        EXPECT_EQ(f, c.f) << c.frames;
    }
}

TEST(DiscToc, ReadsEveryTrack) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    ASSERT_EQ(toc_track_count(toc), 12);
    EXPECT_EQ(drives.requests.size(), 13u);  // disc info, then one per track
    const TocEntry& none = toc.entries[0];
    EXPECT_EQ(none.info_code, 0);
    EXPECT_EQ(none.track_number, 0);
    EXPECT_EQ(none.start, 0);
    for (int k = 1; k <= 12; ++k) {
        const TocEntry& e = toc.entries[static_cast<size_t>(k)];
        EXPECT_EQ(e.info_code, 11) << k;
        EXPECT_EQ(e.track_number, k) << k;
        EXPECT_EQ(e.start, (k - 1) * 4500) << k;
        EXPECT_EQ(e.start_minute, k - 1) << k;
        EXPECT_EQ(e.start_second, 0) << k;
        EXPECT_EQ(e.start_frame, 0) << k;
        EXPECT_EQ(e.control, 0x10 + k) << k;
    }
}

TEST(DiscToc, ReplacesTheOldTable) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    DiscToc toc = read_toc(drives);
    disc.starts.resize(3);
    cd_read_toc(drives, 3, toc);
    EXPECT_EQ(toc_track_count(toc), 3);
}

TEST(DiscToc, AsksForTracksOneToNWhateverTheLowestTrack) {
    RecordingDrives drives;
    ScriptedDisc disc;
    disc.lowest = 3;
    disc.starts = {150, 4650, 9150};
    disc.lead_out = 13650;
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    ASSERT_EQ(toc_track_count(toc), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(drives.requests[static_cast<size_t>(k)].control[1], k);
    // Tracks 1 and 2 are not on the disc: their reads fail and leave the converted zero address.
    EXPECT_EQ(toc.entries[1].start_second, 254);
    EXPECT_EQ(toc.entries[3].start, 0);  // track 3, the disc's first, at 00:02:00
}

TEST(DiscToc, AHighestTrackBelowTheLowestGivesAnEmptyTable) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) {
        if (r.control && r.control[0] == IOCTL_AUDIO_DISK_INFO) r.control[1] = 5, r.control[2] = 2;
        set_request_status(r, REQUEST_DONE);
    };
    EXPECT_EQ(toc_track_count(read_toc(drives)), 0);
}

TEST(DiscToc, ADriveWithNoDiscGivesAnEmptyTable) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) { set_request_status(r, REQUEST_DONE | REQUEST_ERROR | 2); };
    EXPECT_EQ(toc_track_count(read_toc(drives)), 0);
}

TEST(DiscPosition, TrackComesFromTheTableAtItsBoundaries) {
    struct Case {
        int32_t red_book;  // Q channel disc time
        int16_t track;
    };
    // Track 5 starts at disc frame 4 * 4500 = 18000.
    const Case cases[] = {{150 + 18000, 5}, {150 + 17999, 4}, {150, 1}, {150 + 12 * 4500 + 10, 12}};
    for (const auto& c : cases) {
        RecordingDrives drives;
        ScriptedDisc disc = twelve_tracks();
        disc.attach(drives);
        const DiscToc toc = read_toc(drives);
        disc.position = c.red_book;
        CdPosition pos;
        cd_read_position(drives, 3, pos, toc);
        EXPECT_EQ(pos.track, c.track) << c.red_book;
        EXPECT_EQ(pos.disc_frames, msf_to_frames(pos.disc_min, pos.disc_sec, pos.disc_frame)) << c.red_book;
    }
}

TEST(DiscPosition, BeforeALateFirstTrackReportsTrackOne) {
    RecordingDrives drives;
    ScriptedDisc disc;
    disc.starts = {150 + 750, 150 + 5000};
    disc.lead_out = 150 + 9000;
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    disc.position = 150 + 100;
    CdPosition pos;
    cd_read_position(drives, 3, pos, toc);
    EXPECT_EQ(pos.track, 1);
    EXPECT_EQ(pos.disc_frames, 100);
}

TEST(DiscPosition, FillsTimesAndLengthsWithFiveRequests) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    drives.requests.clear();
    disc.position = 150 + 2 * 4500 + 10 * 75 + 3;  // 2:10:03 into the disc, track 3
    disc.paused = true;
    CdPosition pos;
    EXPECT_EQ(cd_read_position(drives, 3, pos, toc), 5);
    EXPECT_EQ(pos.status, 5);
    EXPECT_EQ(drives.requests.size(), 5u);
    EXPECT_EQ(pos.track, 3);
    EXPECT_EQ(pos.disc_frames, 2 * 4500 + 10 * 75 + 3);
    EXPECT_EQ(pos.disc_min, 2);
    EXPECT_EQ(pos.disc_sec, 10);
    EXPECT_EQ(pos.disc_frame, 3);
    // The time within the track is the Q channel's own.
    EXPECT_EQ(pos.track_min, 0);
    EXPECT_EQ(pos.track_sec, 7);
    EXPECT_EQ(pos.track_frame, 8);
    EXPECT_EQ(pos.disc_len_min, 12);
    EXPECT_EQ(pos.disc_len_sec, 0);
    EXPECT_EQ(pos.track_len_min, 1);
    EXPECT_EQ(pos.track_len_sec, 0);
}

TEST(DiscPosition, WithoutATableDoesNotReadPastIt) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    disc.position = 150 + 4500;
    const DiscToc toc;  // never read: N = 0
    CdPosition pos;
    cd_read_position(drives, 3, pos, toc);
    EXPECT_EQ(pos.track, 1);
    EXPECT_EQ(msf_to_frames(pos.disc_len_min, pos.disc_len_sec, pos.disc_len_frame), 12 * 4500);
}

TEST(TracksLength, RunsEndAtTheNextTrackOrTheLeadOut) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.lead_out += 1000;  // the last track is longer
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    const int32_t lead_out = 12 * 4500 + 1000;
    struct Case {
        int16_t first, count;
        int32_t length;
    };
    const Case cases[] = {
        {12, 1, lead_out - 11 * 4500},
        {3, 99, lead_out - 2 * 4500},
        {1, 9999, lead_out},
        {2, 1, 4500},
        {2, 3, 3 * 4500},
        {11, 1, 4500},
        {11, 2, lead_out - 10 * 4500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cd_tracks_length(drives, 3, c.first, c.count, toc), c.length) << c.first << "," << c.count;
    }
}

TEST(TracksLength, ReadsTheLeadOutEachTime) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    drives.requests.clear();
    cd_tracks_length(drives, 3, 2, 1, toc);
    EXPECT_EQ(drives.count_ioctl(CMD_IOCTL_INPUT, IOCTL_AUDIO_DISK_INFO), 1u);
}

TEST(PlayTracks, StopsThenPlaysTheRun) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    const DiscToc toc = read_toc(drives);
    drives.requests.clear();
    cd_play_tracks(drives, 3, 4, 2, toc);
    ASSERT_GE(drives.requests.size(), 2u);
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 1u);
    const RecordedRequest& play = drives.requests.back();
    ASSERT_EQ(play.command(), CMD_PLAY_AUDIO);
    auto dword = [&](size_t at) {
        return static_cast<int32_t>(play.bytes[at] | play.bytes[at + 1] << 8 | play.bytes[at + 2] << 16 |
                                    play.bytes[at + 3] << 24);
    };
    EXPECT_EQ(dword(14), 3 * 4500);
    EXPECT_EQ(dword(18), 2 * 4500);
}

TEST(PlayTracks, OnAnEmptyTableOnlyStops) {
    RecordingDrives drives;
    const DiscToc toc;
    cd_play_tracks(drives, 3, 1, 99, toc);
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 1u);
    EXPECT_EQ(drives.count(CMD_PLAY_AUDIO), 0u);
    EXPECT_EQ(drives.count_ioctl(CMD_IOCTL_INPUT, IOCTL_AUDIO_DISK_INFO), 0u);
}

TEST(SeekTrack, SeeksToTheTrackStartOrDoesNothing) {
    RecordingDrives drives;
    ScriptedDisc disc = twelve_tracks();
    disc.attach(drives);
    cd_seek_track(drives, 3, 1, DiscToc{});
    EXPECT_TRUE(drives.requests.empty());
    const DiscToc toc = read_toc(drives);
    drives.requests.clear();
    cd_seek_track(drives, 3, 6, toc);
    ASSERT_EQ(drives.requests.size(), 1u);
    const RecordedRequest& seek = drives.requests[0];
    EXPECT_EQ(seek.command(), CMD_SEEK);
    EXPECT_EQ(seek.bytes[20] | seek.bytes[21] << 8 | seek.bytes[22] << 16, 5 * 4500);
}
