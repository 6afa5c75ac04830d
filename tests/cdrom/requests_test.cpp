#include "cdrom/requests.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_drives.hpp"

namespace {
// A drive that answers the two status reads: busy while playing, the paused bit, the door bits.
struct StatusDrive {
    bool playing = false;
    bool paused = false;
    bool door_open = false;
    bool locked = false;

    void attach(RecordingDrives& drives) {
        drives.answer = [this](int16_t, DeviceRequest& r) {
            uint16_t status = REQUEST_DONE | (playing ? REQUEST_BUSY : 0);
            if (r.bytes[2] == CMD_IOCTL_INPUT && r.control[0] == IOCTL_AUDIO_STATUS) r.control[1] = paused ? 1 : 0;
            if (r.bytes[2] == CMD_IOCTL_INPUT && r.control[0] == IOCTL_DEVICE_STATUS)
                r.control[1] = static_cast<uint8_t>((door_open ? 1 : 0) | (locked ? 0 : 2));
            set_request_status(r, status);
        };
    }
};

uint32_t dword_at(const RecordedRequest& r, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(r.bytes[offset + i]) << (8 * i);
    return v;
}

uint16_t word_at(const RecordedRequest& r, size_t offset) {
    return static_cast<uint16_t>(r.bytes[offset] | (r.bytes[offset + 1] << 8));
}

void expect_header(const RecordedRequest& r, int16_t drive, uint8_t command) {
    EXPECT_EQ(r.drive, drive);
    EXPECT_EQ(r.bytes[0], 13);
    EXPECT_EQ(r.bytes[1], drive);
    EXPECT_EQ(r.bytes[2], command);
    EXPECT_EQ(word_at(r, 3), 0) << "status must be zero before sending";
}
}  // namespace

TEST(Requests, InstallationCheckGivesPresenceCountAndFirstDrive) {
    RecordingDrives drives;
    drives.check = {2, 4};
    EXPECT_EQ(cd_driver_present(drives), 1);
    EXPECT_EQ(cd_drive_count(drives), 2);
    EXPECT_EQ(cd_first_drive(drives), 4);
    drives.check = {0, 0};
    EXPECT_EQ(cd_driver_present(drives), 0);
}

TEST(Requests, PlayAndSeekUseHsgAddressesAtTheirOffsets) {
    RecordingDrives drives;
    cd_play(drives, 3, 0x00012345, 0x00000678);
    cd_seek(drives, 5, 0x00054321);
    ASSERT_EQ(drives.requests.size(), 2u);
    const auto& play = drives.requests[0];
    expect_header(play, 3, CMD_PLAY_AUDIO);
    EXPECT_EQ(play.bytes[13], 0);
    EXPECT_EQ(dword_at(play, 14), 0x00012345u);
    EXPECT_EQ(dword_at(play, 18), 0x00000678u);
    EXPECT_TRUE(play.control.empty());
    const auto& seek = drives.requests[1];
    expect_header(seek, 5, CMD_SEEK);
    EXPECT_EQ(seek.bytes[13], 0);
    EXPECT_EQ(dword_at(seek, 14), 0u);
    EXPECT_EQ(word_at(seek, 18), 0);
    EXPECT_EQ(dword_at(seek, 20), 0x00054321u);
}

TEST(Requests, ResumeAndStopAreHeadersOnly) {
    RecordingDrives drives;
    cd_resume(drives, 3);
    ASSERT_EQ(drives.requests.size(), 1u);
    expect_header(drives.requests[0], 3, CMD_RESUME_AUDIO);
    EXPECT_TRUE(drives.requests[0].control.empty());
    for (size_t i = 5; i < 26; ++i) EXPECT_EQ(drives.requests[0].bytes[i], 0) << i;
}

TEST(Requests, IoctlRequestsCarryTheirLengthAndControlBlock) {
    RecordingDrives drives;
    uint8_t block[11] = {};
    cd_read_qchannel(drives, 4, block);
    cd_reset(drives, 4);
    ASSERT_EQ(drives.requests.size(), 2u);
    const auto& q = drives.requests[0];
    expect_header(q, 4, CMD_IOCTL_INPUT);
    EXPECT_EQ(q.bytes[13], 0);
    EXPECT_EQ(word_at(q, 18), 11);
    EXPECT_EQ(word_at(q, 20), 0);
    EXPECT_EQ(dword_at(q, 22), 0u);
    EXPECT_EQ(q.control.size(), 11u);
    EXPECT_EQ(q.code(), IOCTL_AUDIO_QCHANNEL);
    const auto& reset = drives.requests[1];
    expect_header(reset, 4, CMD_IOCTL_OUTPUT);
    EXPECT_EQ(word_at(reset, 18), 1);
    EXPECT_EQ(reset.control, std::vector<uint8_t>({IOCTL_RESET}));
}

TEST(Requests, StatusFlagsFromTheTwoReads) {
    struct Case {
        bool playing, paused, door_open, locked;
        int16_t want;
    };
    const Case cases[] = {
        {false, false, false, false, 1},    {false, true, false, false, 5},      {true, false, false, false, 3},
        {false, false, true, false, 1 + 8}, {false, false, false, true, 1 + 16}, {false, false, true, true, 1 + 8 + 16},
    };
    for (const auto& c : cases) {
        RecordingDrives drives;
        StatusDrive drive{c.playing, c.paused, c.door_open, c.locked};
        drive.attach(drives);
        EXPECT_EQ(cd_status_flags(drives, 3), c.want) << c.playing << c.paused << c.door_open << c.locked;
        ASSERT_EQ(drives.requests.size(), 2u);
        EXPECT_EQ(drives.requests[0].control, std::vector<uint8_t>({15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(drives.requests[1].control, std::vector<uint8_t>({6, 0, 0, 0, 0}));
    }
}

TEST(Requests, FailedStatusReadsLeaveTheZeroedFields) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) { set_request_status(r, REQUEST_DONE | REQUEST_ERROR | 2); };
    // Not paused, door closed, and (bit 1 clear) locked.
    EXPECT_EQ(cd_status_flags(drives, 3), CD_STATUS_VALID | CD_STATUS_DOOR_LOCKED);
}

TEST(Requests, PauseAndStopOnAPausedDrive) {
    RecordingDrives drives;
    StatusDrive drive{false, true, false, false};
    drive.attach(drives);
    cd_pause(drives, 3);
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 0u);
    EXPECT_EQ(drives.requests.size(), 2u);  // only the status reads
    drives.requests.clear();
    cd_stop(drives, 3);
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 1u);
    EXPECT_EQ(drives.requests.back().command(), CMD_STOP_AUDIO);
}

TEST(Requests, StopOnAPlayingDriveSendsTwoStops) {
    RecordingDrives drives;
    StatusDrive drive{true, false, false, false};
    drive.attach(drives);
    cd_stop(drives, 3);
    ASSERT_EQ(drives.requests.size(), 6u);  // flags, (flags, STOP) from the pause, STOP
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 2u);
    EXPECT_EQ(drives.requests[4].command(), CMD_STOP_AUDIO);
    EXPECT_EQ(drives.requests[5].command(), CMD_STOP_AUDIO);
    expect_header(drives.requests[5], 3, CMD_STOP_AUDIO);
}

TEST(Requests, StopOnAStoppedDriveSendsOneStop) {
    RecordingDrives drives;
    StatusDrive drive;
    drive.attach(drives);
    cd_stop(drives, 3);
    EXPECT_EQ(drives.count(CMD_STOP_AUDIO), 1u);
}

TEST(Requests, DoorControlBlocks) {
    const std::pair<int16_t, std::vector<uint8_t>> cases[] = {
        {DOOR_EJECT, {0}}, {DOOR_CLOSE, {5}}, {DOOR_UNLOCK, {1, 0}}, {DOOR_LOCK, {1, 1}}};
    for (const auto& [action, block] : cases) {
        RecordingDrives drives;
        cd_door_control(drives, 3, action);
        ASSERT_EQ(drives.requests.size(), 1u) << action;
        expect_header(drives.requests[0], 3, CMD_IOCTL_OUTPUT);
        EXPECT_EQ(drives.requests[0].control, block) << action;
        EXPECT_EQ(word_at(drives.requests[0], 18), block.size()) << action;
    }
}

TEST(Requests, DoorControlWithAnUnknownActionSendsNothing) {
    for (int16_t action : {0, 5, -1, 99}) {
        RecordingDrives drives;
        cd_door_control(drives, 3, action);
        EXPECT_TRUE(drives.requests.empty()) << action;
    }
}

TEST(Requests, SetVolumeRoutesEachChannelToItself) {
    RecordingDrives drives;
    cd_set_volume(drives, 3, 255, 255, 255, 255);
    cd_set_volume(drives, 3, 10, 20, 30, 40);
    ASSERT_EQ(drives.requests.size(), 2u);
    EXPECT_EQ(drives.requests[0].control, std::vector<uint8_t>({3, 0, 255, 1, 255, 2, 255, 3, 255}));
    EXPECT_EQ(drives.requests[1].control, std::vector<uint8_t>({3, 0, 10, 1, 20, 2, 30, 3, 40}));
    EXPECT_EQ(word_at(drives.requests[0], 18), 9);
    EXPECT_EQ(drives.requests[0].command(), CMD_IOCTL_OUTPUT);
}

TEST(Requests, DiscReadyTriesFiveTimes) {
    for (int failures : {0, 1, 4, 5, 9}) {
        RecordingDrives drives;
        int seen = 0;
        drives.answer = [&](int16_t, DeviceRequest& r) {
            set_request_status(r, seen++ < failures ? REQUEST_DONE | REQUEST_ERROR | 2 : REQUEST_DONE);
        };
        const int16_t ready = cd_disc_ready(drives, 3);
        EXPECT_EQ(ready, failures < 5 ? 1 : 0) << failures;
        EXPECT_EQ(drives.requests.size(), static_cast<size_t>(std::min(failures + 1, 5))) << failures;
        EXPECT_EQ(drives.count_ioctl(CMD_IOCTL_INPUT, IOCTL_AUDIO_DISK_INFO), drives.requests.size());
    }
}

TEST(Requests, DiscInfoZeroesItsFieldsButTheLeadOutAndConvertsIt) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) {
        r.control[1] = 1;
        r.control[2] = 12;
        r.control[3] = 0;   // frame
        r.control[4] = 0;   // second
        r.control[5] = 60;  // minute
        set_request_status(r, REQUEST_DONE);
    };
    uint8_t block[11];
    for (auto& b : block) b = 0xEE;
    EXPECT_EQ(cd_read_disc_info(drives, 3, block), REQUEST_DONE);
    EXPECT_EQ(drives.requests[0].control, std::vector<uint8_t>({10, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0}));
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[2], 12);
    // Red Book 60:00:00 is 59:58:00 after the pregap: 269,850 frames.
    EXPECT_EQ(block[5], 59);
    EXPECT_EQ(block[4], 58);
    EXPECT_EQ(block[3], 0);
}

TEST(Requests, TrackInfoSetsTheTrackZeroesItsFieldsAndConverts) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) {
        r.control[2] = 0;  // 00:02:00
        r.control[3] = 2;
        r.control[4] = 0;
        r.control[6] = 0x40;
        set_request_status(r, REQUEST_DONE);
    };
    uint8_t block[7];
    for (auto& b : block) b = 0xEE;
    cd_read_track_info(drives, 3, 7, block);
    EXPECT_EQ(drives.requests[0].control, std::vector<uint8_t>({11, 7, 0, 0, 0, 0xEE, 0}));
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[6], 0x40);
}

TEST(Requests, QChannelConvertsOnlyTheDiscTime) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) {
        const uint8_t answer[11] = {12, 0x01, 3, 1, 0, 5, 10, 0, 4, 1, 30};
        for (int i = 1; i < 11; ++i) r.control[i] = answer[i];
        set_request_status(r, REQUEST_DONE);
    };
    uint8_t block[11];
    for (auto& b : block) b = 0xEE;
    cd_read_qchannel(drives, 3, block);
    EXPECT_EQ(drives.requests[0].control, std::vector<uint8_t>({12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // 04:01:30 less two seconds; the track time 00:05:10 and the track and index as given.
    EXPECT_EQ(std::vector<uint8_t>(block, block + 11), std::vector<uint8_t>({12, 1, 3, 1, 0, 5, 10, 0, 3, 59, 30}));
}

TEST(Requests, AFailedReadConvertsTheZeroedAddress) {
    RecordingDrives drives;
    drives.answer = [](int16_t, DeviceRequest& r) { set_request_status(r, REQUEST_DONE | REQUEST_ERROR | 2); };
    uint8_t block[7] = {};
    const uint16_t status = cd_read_track_info(drives, 3, 1, block);
    EXPECT_TRUE(status & REQUEST_ERROR);
    // 0 minus the pregap is 0:-2:0; the second is kept as its low byte.
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[3], 254);
    EXPECT_EQ(block[2], 0);
}
