#include "platform/drives/image_tray.hpp"

#include <gtest/gtest.h>

#include "platform/drives/drive_toc.hpp"
#include "support/audio_fixtures.hpp"

namespace {
const char* const TWO_AND_DATA =
    "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    FLAGS DCP PRE\n    INDEX 01 00:01:00\n  TRACK 03 MODE1/2352\n    INDEX 01 00:02:00\n";

// A tray with the image of two audio tracks and a data track in it.
struct TrayRig {
    TempFolder dir;
    std::unique_ptr<CdromIoctl> io;
    TrayRig() {
        dir.write("disc.bin", raw_ramp(0, 300));
        io = make_image_tray(dir.write("disc.cue", TWO_AND_DATA));
    }
};
}  // namespace

TEST(ImageTray, AnswersAsADriveWithTheImageInIt) {
    TrayRig rig;
    CdromIoctl& io = *rig.io;
    ASSERT_EQ(io.open(), 0);
    int error = 0;
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_DISC_OK);
    DriveToc toc;
    ASSERT_TRUE(read_drive_toc(io, toc, error));
    EXPECT_EQ(toc.starts, (std::vector<int32_t>{150, 225, 300}));
    EXPECT_EQ(toc.lead_out, 450);
    EXPECT_EQ(toc.controls, (std::vector<uint8_t>{0x00, 0x03, 0x04}));  // copy permitted, pre-emphasis; data
    EXPECT_EQ(cdrom_play_msf(io, 150, 300, error), -1);                 // it reads discs, it does not play them
}

TEST(ImageTray, ItsTrayOpensClosesAndLocksAndADiscPutInIsNoticed) {
    TrayRig rig;
    CdromIoctl& io = *rig.io;
    ASSERT_EQ(io.open(), 0);
    int error = 0;
    cdrom_lock_door(io, true, error);
    EXPECT_EQ(cdrom_eject(io, error), -1);
    EXPECT_EQ(error, EBUSY);
    cdrom_lock_door(io, false, error);
    EXPECT_EQ(cdrom_eject(io, error), 0);
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_TRAY_OPEN);
    cdrom_tochdr header{};
    EXPECT_EQ(cdrom_read_toc_header(io, header, error), -1);
    rig.dir.write("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    EXPECT_EQ(cdrom_close_tray(io, error), 0);
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_DISC_OK);
    EXPECT_EQ(cdrom_media_changed(io, error), 1);
    EXPECT_EQ(cdrom_media_changed(io, error), 0);
    DriveToc toc;
    ASSERT_TRUE(read_drive_toc(io, toc, error));
    EXPECT_EQ(toc.starts.size(), 1u);

    // A sheet that makes no disc is a tray with no disc in it; a missing one no drive at all.
    cdrom_eject(io, error);
    rig.dir.write("disc.cue", "not a sheet\n");
    cdrom_close_tray(io, error);
    EXPECT_EQ(cdrom_drive_status(io, error), CDS_NO_DISC);
    EXPECT_EQ(make_image_tray(rig.dir.file("gone.cue"))->open(), ENOENT);
}
