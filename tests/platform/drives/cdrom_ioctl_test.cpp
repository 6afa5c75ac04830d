#include "platform/drives/cdrom_ioctl.hpp"

#include <gtest/gtest.h>

TEST(CdromIoctl, TheFakeAnswersFromItsTableByKeyAndUse) {
    FakeCdromIoctl io;
    EXPECT_EQ(io.open(), 0);
    io.answer(IoctlAnswer{CDROM_LOCKDOOR, 0, -1, EBUSY, {}, 1});  // unlocking fails once
    io.answer(IoctlAnswer{CDROM_DRIVE_STATUS, ANY_KEY, CDS_DISC_OK, 0, {}, 0});
    int error = 0;
    EXPECT_EQ(cdrom_lock_door(io, false, error), -1);
    EXPECT_EQ(error, EBUSY);
    EXPECT_EQ(cdrom_lock_door(io, false, error), 0);  // spent: unanswered requests succeed
    EXPECT_EQ(cdrom_lock_door(io, true, error), 0);
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_DISC_OK);
    io.answer_first(IoctlAnswer{CDROM_DRIVE_STATUS, ANY_KEY, CDS_TRAY_OPEN, 0, {}, 0});
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_TRAY_OPEN);
    EXPECT_EQ(io.calls_of(CDROM_LOCKDOOR).size(), 3u);
    EXPECT_EQ(io.calls_of(CDROM_LOCKDOOR)[2].arg, 1);

    io.unplug();
    EXPECT_EQ(cdrom_drive_status(io, error), -1);
    EXPECT_EQ(error, ENODEV);
    EXPECT_EQ(io.open(), ENODEV);
    io.plug_in();
    EXPECT_EQ(io.open(), 0);
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_TRAY_OPEN);
}

TEST(CdromIoctl, PlayVolumeAndPositionTravelInTheKernelsRecords) {
    FakeCdromIoctl io;
    io.open();
    int error = 0;
    cdrom_play_msf(io, 150, 4500 + 75 * 3 + 7, error);
    const std::vector<uint8_t> play = io.calls_of(CDROMPLAYMSF).at(0).data;
    EXPECT_EQ(play, (std::vector<uint8_t>{0, 2, 0, 1, 3, 7}));
    cdrom_set_volume(io, {255, 128, 0, 7}, error);
    const IoctlCall volume = io.calls_of(CDROMVOLCTRL).at(0);
    EXPECT_EQ(volume.data, (std::vector<uint8_t>{255, 128, 0, 7}));

    cdrom_subchnl answer{};
    answer.cdsc_audiostatus = CDROM_AUDIO_PLAY;
    answer.cdsc_absaddr.msf = frames_msf(4567);
    io.answer(IoctlAnswer{CDROMSUBCHNL, ANY_KEY, 0, 0, ioctl_bytes(answer), 0});
    cdrom_subchnl q{};
    ASSERT_EQ(cdrom_read_subchannel(io, q, error), 0);
    EXPECT_EQ(io.calls_of(CDROMSUBCHNL).at(0).data[0], CDROM_MSF);  // asked in MSF
    EXPECT_EQ(q.cdsc_audiostatus, CDROM_AUDIO_PLAY);
    EXPECT_EQ(msf_frames(q.cdsc_absaddr.msf), 4567);
    // A frame count past what MSF can hold is kept within it.
    EXPECT_EQ(msf_frames(frames_msf(99 * 4500 + 60 * 75)), 99 * 4500 + 59 * 75 + 74);
    EXPECT_EQ(msf_frames(frames_msf(-5)), 0);
}
