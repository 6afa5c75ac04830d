#include "platform/drives/virtual_drive.hpp"

#include <gtest/gtest.h>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "platform/clock/clock.hpp"
#include "platform/drives/local_drives.hpp"
#include "support/drive_fixtures.hpp"

namespace {
constexpr int16_t D = 3;

// Tracks at 00:02:00, 01:00:00 and 02:30:00, lead-out 04:00:00: disc frames 0, 4350, 11100 and 17850.
constexpr const char* THREE_TRACKS = "00:02:00\n01:00:00\n02:30:00\nleadout 04:00:00\n";
constexpr int32_t TRACK2 = 4350, TRACK3 = 11100, LEAD_OUT = 17850;

struct Rig {
    DriveFixtureDir dir;
    ManualClock clock;
    LocalDrives drives;
    DiscToc toc;

    Rig() : drives({DriveEntry{DRIVE_DISC_FILE, dir.write("three.disc", THREE_TRACKS)}}, clock) {
        cd_read_toc(drives, D, toc);
    }
    CdPosition position() {
        CdPosition pos;
        cd_read_position(drives, D, pos, toc);
        return pos;
    }
    int16_t flags() { return cd_status_flags(drives, D); }
    DriveState& state() { return drives.drive_states()[0]; }

    // A raw IOCTL input, answered without the conversions of the device layer.
    uint16_t read(uint8_t* block, uint16_t length) {
        DeviceRequest request;
        request.bytes = {13, static_cast<uint8_t>(D), CMD_IOCTL_INPUT};
        request.bytes[18] = static_cast<uint8_t>(length);
        request.control = block;
        request.control_length = length;
        drives.send_request(D, request);
        return request_status(request);
    }
    uint16_t send(uint8_t command) {
        DeviceRequest request;
        request.bytes = {13, static_cast<uint8_t>(D), command};
        drives.send_request(D, request);
        return request_status(request);
    }
};
}  // namespace

TEST(VirtualDrive, AFreshDiscIsReadyAndStoppedAtTrackOne) {
    Rig rig;
    EXPECT_EQ(cd_disc_ready(rig.drives, D), 1);
    ASSERT_EQ(toc_track_count(rig.toc), 3);
    EXPECT_EQ(rig.toc.entries[1].start, 0);
    EXPECT_EQ(rig.toc.entries[2].start, TRACK2);
    EXPECT_EQ(rig.toc.entries[3].start, TRACK3);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.track, 1);
    EXPECT_EQ(pos.disc_frames, 0);
    EXPECT_EQ(msf_to_frames(pos.disc_len_min, pos.disc_len_sec, pos.disc_len_frame), LEAD_OUT);
    EXPECT_EQ(msf_to_frames(pos.track_len_min, pos.track_len_sec, pos.track_len_frame), TRACK2);
}

TEST(VirtualDrive, APlayRunsByTheClock) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 2, 99, rig.toc);
    rig.clock.advance(10);
    CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID | CD_STATUS_PLAYING);
    EXPECT_EQ(pos.disc_frames, TRACK2 + 750);
    EXPECT_EQ(pos.track, 2);
    EXPECT_EQ(pos.track_min, 0);
    EXPECT_EQ(pos.track_sec, 10);
    EXPECT_EQ(pos.track_frame, 0);
    rig.clock.advance(90);  // 100 s after the start of track 2: 10 s into track 3
    pos = rig.position();
    EXPECT_EQ(pos.disc_frames, TRACK2 + 7500);
    EXPECT_EQ(pos.track, 3);
    EXPECT_EQ(pos.track_sec, 10);
    EXPECT_EQ(pos.track_frame, 0);
}

TEST(VirtualDrive, PauseHoldsThePositionAndResumeContinues) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 99, rig.toc);
    rig.clock.advance(5);
    cd_pause(rig.drives, D);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_PAUSED);
    rig.clock.advance(60);
    CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, 5);
    EXPECT_EQ(pos.disc_frames, 375);
    cd_resume(rig.drives, D);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_PLAYING);
    rig.clock.advance(2);
    EXPECT_EQ(rig.position().disc_frames, 375 + 150);
    EXPECT_EQ(rig.state().play_end, LEAD_OUT);  // the old end
}

TEST(VirtualDrive, StopOnAPausedDriveClearsTheResumePoint) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 99, rig.toc);
    rig.clock.advance(5);
    cd_pause(rig.drives, D);
    cd_stop(rig.drives, D);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID);
    cd_resume(rig.drives, D);
    rig.clock.advance(5);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.disc_frames, 375);  // the head stays where the pause left it
}

TEST(VirtualDrive, StopOnAPlayingDriveStopsIt) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 3, 1, rig.toc);
    rig.clock.advance(1);
    cd_stop(rig.drives, D);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID);
    EXPECT_EQ(rig.state().transport, TRANSPORT_STOPPED);
    EXPECT_EQ(rig.position().disc_frames, TRACK3 + 75);
}

TEST(VirtualDrive, TheEndOfTheRangeStopsWithTheHeadThere) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 1, rig.toc);
    rig.clock.advance(100);  // track 1 lasts 58 s
    uint8_t audio[11] = {IOCTL_AUDIO_STATUS};
    EXPECT_FALSE(rig.read(audio, 11) & REQUEST_BUSY);
    EXPECT_EQ(audio[1], AUDIO_PLAY_ENDED);  // the play ran to its end
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID | CD_STATUS_PLAY_ENDED);
    EXPECT_EQ(pos.disc_frames, TRACK2);
    EXPECT_EQ(pos.track, 2);  // a stopped drive shows the cued track
}

TEST(VirtualDrive, OnlyAPlayThatRanToItsEndReadsAsEnded) {
    struct Case {
        const char* what;
        void (*act)(Rig&);
        bool ended;
    };
    const Case cases[] = {
        {"ran out", [](Rig& r) { r.clock.advance(100); }, true},
        {"ran out, then a volume", [](Rig& r) {
             r.clock.advance(100);
             cd_set_volume(r.drives, D, 9, 9, 9, 9);
         }, true},
        {"stopped", [](Rig& r) { cd_stop(r.drives, D); }, false},
        {"paused, then stopped", [](Rig& r) {
             cd_pause(r.drives, D);
             cd_stop(r.drives, D);
         }, false},
        {"ran out, then stopped", [](Rig& r) {
             r.clock.advance(100);
             cd_stop(r.drives, D);
         }, false},
        {"ran out, then a seek", [](Rig& r) {
             r.clock.advance(100);
             cd_seek(r.drives, D, TRACK3);
         }, false},
        {"ejected", [](Rig& r) { cd_door_control(r.drives, D, DOOR_EJECT); }, false},
        {"nothing left to play", [](Rig& r) { cd_play(r.drives, D, LEAD_OUT, 75); }, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        cd_play_tracks(rig.drives, D, 1, 1, rig.toc);
        rig.clock.advance(1);
        c.act(rig);
        EXPECT_EQ((cd_status_flags(rig.drives, D) & CD_STATUS_PLAY_ENDED) != 0, c.ended) << c.what;
    }
}

TEST(VirtualDrive, PlayingToTheLeadOutStopsThere) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 3, 99, rig.toc);
    rig.clock.advance(1000);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID | CD_STATUS_PLAY_ENDED);
    EXPECT_EQ(pos.disc_frames, LEAD_OUT);
    EXPECT_EQ(pos.track, 3);
    EXPECT_EQ(msf_to_frames(pos.track_min, pos.track_sec, pos.track_frame), LEAD_OUT - TRACK3);
}

TEST(VirtualDrive, PlayWithNoCountOrPastTheLeadOutEndsAtTheLeadOut) {
    for (int32_t count : {0, LEAD_OUT, 1 << 30, -5}) {
        Rig rig;
        cd_play(rig.drives, D, TRACK2, count);
        EXPECT_EQ(rig.state().play_end, LEAD_OUT) << count;
        EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_PLAYING) << count;
    }
    Rig rig;
    cd_play(rig.drives, D, TRACK2, 75);
    EXPECT_EQ(rig.state().play_end, TRACK2 + 75);
}

TEST(VirtualDrive, SeekCuesATrackAndEndsAPlay) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 99, rig.toc);
    cd_seek_track(rig.drives, D, 3, rig.toc);
    rig.clock.advance(3);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.track, 3);
    EXPECT_EQ(pos.disc_frames, TRACK3);
}

TEST(VirtualDrive, PlayThenStopCuesTheTrack) {
    // The player cues a track this way while stopped.
    Rig rig;
    cd_stop(rig.drives, D);
    cd_seek_track(rig.drives, D, 2, rig.toc);
    cd_play_tracks(rig.drives, D, 2, 99, rig.toc);
    cd_stop(rig.drives, D);
    rig.clock.advance(10);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.track, 2);
    EXPECT_EQ(pos.disc_frames, TRACK2);
}

TEST(VirtualDrive, AnOpenDoorReadsAsNoDisc) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 99, rig.toc);
    cd_door_control(rig.drives, D, DOOR_EJECT);
    EXPECT_EQ(cd_disc_ready(rig.drives, D), 0);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_DOOR_OPEN);
    EXPECT_TRUE(rig.state().disc_present);  // still in the tray
    cd_door_control(rig.drives, D, DOOR_CLOSE);
    EXPECT_EQ(cd_disc_ready(rig.drives, D), 1);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.disc_frames, 0);
}

TEST(VirtualDrive, ALockedDoorRefusesToOpen) {
    Rig rig;
    cd_door_control(rig.drives, D, DOOR_LOCK);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_DOOR_LOCKED);
    cd_door_control(rig.drives, D, DOOR_EJECT);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_DOOR_LOCKED);
    EXPECT_EQ(cd_disc_ready(rig.drives, D), 1);
    cd_door_control(rig.drives, D, DOOR_UNLOCK);
    cd_door_control(rig.drives, D, DOOR_EJECT);
    EXPECT_EQ(rig.flags(), CD_STATUS_VALID | CD_STATUS_DOOR_OPEN);
}

TEST(VirtualDrive, KeepsFourVolumes) {
    Rig rig;
    EXPECT_EQ(rig.state().volume, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    cd_set_volume(rig.drives, D, 10, 20, 30, 40);
    EXPECT_EQ(rig.state().volume, (std::array<uint8_t, 4>{10, 20, 30, 40}));
}

TEST(VirtualDrive, ResetStops) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 1, 99, rig.toc);
    rig.clock.advance(4);
    cd_reset(rig.drives, D);
    rig.clock.advance(4);
    const CdPosition pos = rig.position();
    EXPECT_EQ(pos.status, CD_STATUS_VALID);
    EXPECT_EQ(pos.disc_frames, 300);
}

TEST(VirtualDrive, QChannelAsTheDriveGivesIt) {
    Rig rig;
    cd_play(rig.drives, D, TRACK2, 0);
    rig.clock.advance(10);
    rig.clock.advance(0.05);  // 753.75 frames: 10 s and 3 whole frames
    uint8_t q[11] = {IOCTL_AUDIO_QCHANNEL};
    const uint16_t status = rig.read(q, 11);
    EXPECT_EQ(status, REQUEST_DONE | REQUEST_BUSY);
    // Red Book disc time 4350 + 753 + 150 = 01:10:03.
    EXPECT_EQ(std::vector<uint8_t>(q, q + 11), std::vector<uint8_t>({12, 0x01, 2, 1, 0, 10, 3, 0, 1, 10, 3}));
}

TEST(VirtualDrive, DeviceStatusWordHasTheDoorAndDiscBits) {
    Rig rig;
    uint8_t device[5] = {IOCTL_DEVICE_STATUS};
    rig.read(device, 5);
    EXPECT_EQ(device[1] & 3, 2);     // closed, unlocked
    EXPECT_EQ(device[2] & 0x08, 0);  // a disc is in
    cd_door_control(rig.drives, D, DOOR_EJECT);
    cd_door_control(rig.drives, D, DOOR_LOCK);
    rig.read(device, 5);
    EXPECT_EQ(device[1] & 3, 1);  // open, locked
}

TEST(VirtualDrive, AudioStatusGivesTheResumeRange) {
    Rig rig;
    cd_play(rig.drives, D, 0, 4500);
    rig.clock.advance(2);
    cd_pause(rig.drives, D);
    uint8_t audio[11] = {IOCTL_AUDIO_STATUS};
    EXPECT_FALSE(rig.read(audio, 11) & REQUEST_BUSY);
    // Paused; resume at Red Book 150 + 150 = 00:04:00, end at 150 + 4500 = 01:02:00.
    EXPECT_EQ(std::vector<uint8_t>(audio, audio + 11), std::vector<uint8_t>({15, 1, 0, 0, 4, 0, 0, 0, 2, 1, 0}));
}

TEST(VirtualDrive, RequestsWithoutAReadableDiscAreNotReady) {
    Rig rig;
    cd_door_control(rig.drives, D, DOOR_EJECT);
    uint8_t info[11] = {IOCTL_AUDIO_DISK_INFO};
    EXPECT_EQ(rig.read(info, 11), REQUEST_DONE | REQUEST_ERROR | ERROR_NOT_READY);
    EXPECT_EQ(info[2], 0);
    uint8_t q[11] = {IOCTL_AUDIO_QCHANNEL};
    EXPECT_EQ(rig.read(q, 11), REQUEST_DONE | REQUEST_ERROR | ERROR_NOT_READY);
    EXPECT_EQ(rig.send(CMD_RESUME_AUDIO) & REQUEST_ERROR, REQUEST_ERROR);
    cd_play(rig.drives, D, 0, 100);
    EXPECT_EQ(rig.state().transport, TRANSPORT_STOPPED);
    uint8_t device[5] = {IOCTL_DEVICE_STATUS};
    EXPECT_EQ(rig.read(device, 5), REQUEST_DONE);
}

TEST(VirtualDrive, UnknownCommandsAndCodesAreRefused) {
    Rig rig;
    EXPECT_EQ(rig.send(0x80), REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_COMMAND);
    uint8_t volume_size[5] = {8};  // Return Volume Size: a data disc's word
    EXPECT_EQ(rig.read(volume_size, 5), REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_COMMAND);
    uint8_t track[7] = {IOCTL_AUDIO_TRACK_INFO, 4};
    EXPECT_TRUE(rig.read(track, 7) & REQUEST_ERROR);  // no track 4 on this disc
    uint8_t short_block[3] = {IOCTL_AUDIO_QCHANNEL};
    EXPECT_TRUE(rig.read(short_block, 3) & REQUEST_ERROR);
}

TEST(VirtualDrive, AudioChannelInfoGivesBackTheVolumesSet) {
    Rig rig;
    uint8_t fresh[9] = {IOCTL_AUDIO_CHANNEL_INFO};
    EXPECT_EQ(rig.read(fresh, 9), REQUEST_DONE);
    EXPECT_EQ(std::vector<uint8_t>(fresh, fresh + 9), (std::vector<uint8_t>{4, 0, 255, 1, 255, 2, 255, 3, 255}));
    cd_set_volume(rig.drives, D, 10, 20, 30, 40);
    uint8_t set[9] = {IOCTL_AUDIO_CHANNEL_INFO};
    rig.read(set, 9);
    EXPECT_EQ(std::vector<uint8_t>(set, set + 9), (std::vector<uint8_t>{4, 0, 10, 1, 20, 2, 30, 3, 40}));
    EXPECT_EQ(cd_read_volume(rig.drives, D), 10);
    uint8_t short_block[5] = {IOCTL_AUDIO_CHANNEL_INFO};
    EXPECT_TRUE(rig.read(short_block, 5) & REQUEST_ERROR);
}

TEST(VirtualDrive, EveryAnswerIsBusyWhilePlaying) {
    Rig rig;
    cd_play(rig.drives, D, 0, 0);
    uint8_t device[5] = {IOCTL_DEVICE_STATUS};
    EXPECT_EQ(rig.read(device, 5), REQUEST_DONE | REQUEST_BUSY);
    EXPECT_EQ(rig.send(0x80) & REQUEST_BUSY, REQUEST_BUSY);
}

TEST(VirtualDrive, OnlyIoctlInputIsReadOnly) {
    const std::pair<uint8_t, bool> cases[] = {{CMD_IOCTL_INPUT, true}, {CMD_IOCTL_OUTPUT, false},
                                              {CMD_SEEK, false},       {CMD_PLAY_AUDIO, false},
                                              {CMD_STOP_AUDIO, false}, {CMD_RESUME_AUDIO, false}};
    for (const auto& [command, read_only] : cases) {
        DeviceRequest request;
        request.bytes[2] = command;
        EXPECT_EQ(is_read_only_request(request), read_only) << int(command);
    }
}

TEST(VirtualDrive, ReadsFromASnapshotAnswerAsTheDriveDoes) {
    Rig rig;
    cd_play_tracks(rig.drives, D, 2, 1, rig.toc);
    const DriveState snapshot = rig.state();
    const uint32_t generation = rig.state().generation;
    rig.clock.advance(20);
    uint8_t live[11] = {IOCTL_AUDIO_QCHANNEL};
    const uint16_t live_status = rig.read(live, 11);
    uint8_t copied[11] = {IOCTL_AUDIO_QCHANNEL};
    DeviceRequest request;
    request.bytes = {13, static_cast<uint8_t>(D), CMD_IOCTL_INPUT};
    request.control = copied;
    request.control_length = 11;
    virtual_drive_read(snapshot, rig.clock.now(), request);
    EXPECT_EQ(request_status(request), live_status);
    EXPECT_EQ(std::vector<uint8_t>(copied, copied + 11), std::vector<uint8_t>(live, live + 11));
    EXPECT_EQ(rig.state().generation, generation);  // reads change nothing
    cd_stop(rig.drives, D);
    EXPECT_GT(rig.state().generation, generation);
}

TEST(VirtualDrive, AnEmptyDriveIsNotReady) {
    ManualClock clock;
    LocalDrives drives({DriveEntry{DRIVE_EMPTY, "empty"}}, clock);
    EXPECT_EQ(cd_disc_ready(drives, D), 0);
    EXPECT_EQ(cd_status_flags(drives, D), CD_STATUS_VALID);
    EXPECT_EQ(drives.disc_problem(D), "");
}

TEST(VirtualDrive, AnAudibleDriveIsWhereItsSoundIsHeard) {
    DriveState drive;
    const int32_t starts[] = {150};
    drive_insert_disc(drive, starts, 1, 150 + 1000);
    drive.audible = true;
    drive.transport = TRANSPORT_PLAYING;
    drive.play_start = 100;
    drive.play_end = 200;
    drive.play_started_at = 0;  // the clock would put it far on; the sound decides
    drive.frames_heard = 10.5;
    drive.frames_handed = 16;
    drive.heard_at = 50;
    const std::pair<double, int32_t> cases[] = {
        {50, 110},             // as measured
        {49, 110},             // a look from before the measurement
        {50 + 1.0 / 75, 111},  // runs on by the clock from the measurement
        {50 + 5.5 / 75, 116},  // up to what the device was given
        {60, 116},             // and no further, however long the device takes
    };
    for (const auto& [now, want] : cases) {
        EXPECT_EQ(drive_position(drive, now), want) << now;
        EXPECT_EQ(drive_transport(drive, now), TRANSPORT_PLAYING) << now;
    }
    // A whole number of frames heard is that frame, not the one before.
    drive.frames_heard = 3 * 588 / 588.0;
    drive.heard_at = 0.1;
    EXPECT_EQ(drive_position(drive, 0.1 + 4.0 / 75), 107);
    // Everything heard: the play has ended, whether or not anyone has said so yet.
    drive.frames_heard = drive.frames_handed = 100;
    EXPECT_EQ(drive_position(drive, 50), 200);
    EXPECT_EQ(drive_transport(drive, 50), TRANSPORT_STOPPED);
}

TEST(VirtualDrive, APauseOfAnAudibleDriveKeepsTheSampleHeard) {
    DriveState drive;
    const int32_t starts[] = {150};
    drive_insert_disc(drive, starts, 1, 150 + 1000);
    drive.audible = true;
    DeviceRequest play;
    play.bytes = {13, static_cast<uint8_t>(D), CMD_PLAY_AUDIO};
    play.bytes[18] = 200;  // frames 0..199
    virtual_drive_request(drive, 10, play);
    const uint32_t serial = drive.play_serial;
    EXPECT_EQ(drive.frames_heard, 0);
    EXPECT_EQ(drive.heard_at, 10);
    EXPECT_EQ(drive_position(drive, 20), 0);  // nothing handed to the device yet
    drive.frames_heard = 42.7;
    drive.frames_handed = 48;
    drive.heard_at = 20;
    DeviceRequest stop;
    stop.bytes = {13, static_cast<uint8_t>(D), CMD_STOP_AUDIO};
    virtual_drive_request(drive, 20, stop);
    EXPECT_EQ(drive.transport, TRANSPORT_PAUSED);
    EXPECT_EQ(drive.resume_position, 42);
    EXPECT_EQ(drive.resume_offset, 412);  // 0.7 of a frame, to the pair
    EXPECT_EQ(drive_position(drive, 25), 42);
    DeviceRequest resume;
    resume.bytes = {13, static_cast<uint8_t>(D), CMD_RESUME_AUDIO};
    virtual_drive_request(drive, 30, resume);
    EXPECT_EQ(drive.transport, TRANSPORT_PLAYING);
    EXPECT_EQ(drive.play_start, 42);
    EXPECT_EQ(drive.play_offset, 412);  // the sound goes on at the pair after the last heard
    EXPECT_DOUBLE_EQ(drive.frames_heard, 412.0 / 588);
    EXPECT_DOUBLE_EQ(drive.frames_handed, 412.0 / 588);
    EXPECT_EQ(drive_position(drive, 31), 42);
    EXPECT_GT(drive.play_serial, serial);  // a new play for the audio thread
    // The audio thread, which knows what the device played, has the last word on a pause.
    virtual_drive_request(drive, 31, stop);
    drive_pause_heard(drive, drive.play_serial, 1000);
    EXPECT_EQ(drive.resume_position, 42 + (412 + 1000) / 588);
    EXPECT_EQ(drive.resume_offset, (412 + 1000) % 588);
    drive_pause_heard(drive, drive.play_serial + 1, 5);  // not this play's: left alone
    EXPECT_EQ(drive.resume_offset, (412 + 1000) % 588);
}
