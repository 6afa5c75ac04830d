#include "platform/drives/physical_drive.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "platform/drives/local_drives.hpp"
#include "support/audio_fixtures.hpp"
#include "support/physical_fixtures.hpp"

namespace {
constexpr int16_t D = 3;

bool door_open(DriverService& drives) { return cd_status_flags(drives, D) & CD_STATUS_DOOR_OPEN; }
bool ready(DriverService& drives) { return cd_disc_ready(drives, D) == 1; }
}  // namespace

TEST(PhysicalDrive, TheDiscIsReadFromTheDriveAtTheFirstLook) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    ASSERT_TRUE(ready(rig));
    DiscToc toc;
    cd_read_toc(rig, D, toc);
    ASSERT_EQ(toc_track_count(toc), 3);
    EXPECT_EQ(toc.entries[2].start, 4500 - 150);
    CdPosition position;
    cd_read_position(rig, D, position, toc);
    EXPECT_EQ(msf_to_frames(position.disc_len_min, position.disc_len_sec, position.disc_len_frame), 13500 - 150);
    EXPECT_EQ(rig.disc_problem(D), "");
}

TEST(PhysicalDrive, TheTrayAndTheDiscAreAsTheDriveSays) {
    struct Case {
        int status;
        bool door_open, ready;
    };
    const Case cases[] = {
        {CDS_TRAY_OPEN, true, false},        {CDS_NO_DISC, false, false},
        {CDS_DRIVE_NOT_READY, false, false},                              // spinning up: no disc yet
        {CDS_DISC_OK, false, true},          {CDS_NO_INFO, false, true},  // a drive that cannot say: the table decides
    };
    for (const Case& c : cases) {
        PhysicalRig rig(PHYSICAL_DIGITAL, three_tracks(), [&](FakeCdromIoctl& io) { answer_status(io, c.status); });
        EXPECT_EQ(door_open(rig), c.door_open) << c.status;
        EXPECT_EQ(ready(rig), c.ready) << c.status;
    }
}

TEST(PhysicalDrive, ASlowDriveIsAskedHowItIsLessOften) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    auto looks = [&] { return rig.io->calls_of(CDROM_DRIVE_STATUS).size(); };
    const size_t first = looks();
    rig.work(0.5);
    EXPECT_EQ(looks(), first + 1);  // a quick drive: twice a second
    rig.io->on_call = [&](unsigned long request) {
        if (request == CDROM_DRIVE_STATUS) rig.clock.advance(0.2);
    };
    rig.work(0.5);
    EXPECT_EQ(looks(), first + 2);
    rig.io->on_call = nullptr;
    rig.work(1);
    rig.work(1);
    EXPECT_EQ(looks(), first + 2);  // it took a fifth of a second: the next look is four seconds on
    rig.work(2.5);
    EXPECT_EQ(looks(), first + 3);
}

TEST(PhysicalDrive, EjectCloseAndLockGoToTheDrive) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    cd_door_control(rig, D, DOOR_LOCK);
    cd_door_control(rig, D, DOOR_EJECT);  // refused: the door is locked
    rig.work();
    EXPECT_EQ(rig.io->calls_of(CDROM_LOCKDOOR).at(0).arg, 1);
    EXPECT_TRUE(rig.io->calls_of(CDROMEJECT).empty());
    EXPECT_FALSE(door_open(rig));
    EXPECT_TRUE(cd_status_flags(rig, D) & CD_STATUS_DOOR_LOCKED);

    cd_door_control(rig, D, DOOR_UNLOCK);
    cd_door_control(rig, D, DOOR_EJECT);
    EXPECT_TRUE(door_open(rig));  // at once, before the drive has moved
    answer_status(*rig.io, CDS_TRAY_OPEN);
    rig.work();
    EXPECT_EQ(rig.io->calls_of(CDROM_LOCKDOOR).at(1).arg, 0);
    EXPECT_EQ(rig.io->calls_of(CDROMEJECT).size(), 1u);
    rig.work(1);
    EXPECT_TRUE(door_open(rig));
    EXPECT_FALSE(ready(rig));

    // Closed again: no disc until the drive has read it.
    cd_door_control(rig, D, DOOR_CLOSE);
    EXPECT_FALSE(door_open(rig));
    EXPECT_FALSE(ready(rig));
    answer_status(*rig.io, CDS_DRIVE_NOT_READY);
    rig.work();
    EXPECT_EQ(rig.io->calls_of(CDROMCLOSETRAY).size(), 1u);
    EXPECT_FALSE(ready(rig));
    answer_status(*rig.io, CDS_DISC_OK);
    rig.work(1);
    EXPECT_TRUE(ready(rig));
}

TEST(PhysicalDrive, ATrayThatWouldNotOpenIsFoundWhereItIs) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    rig.io->fail_all(CDROMEJECT, EBUSY);  // another program holds the drive
    cd_door_control(rig, D, DOOR_EJECT);
    EXPECT_TRUE(door_open(rig));
    rig.work();
    EXPECT_FALSE(door_open(rig));
    EXPECT_TRUE(ready(rig));
}

TEST(PhysicalDrive, TheLockIsRememberedAndToldToADrivePluggedBack) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    rig.io->fail_all(CDROM_LOCKDOOR, EINVAL);  // a drive without a lock: the state is still kept
    cd_door_control(rig, D, DOOR_LOCK);
    rig.work();
    EXPECT_TRUE(cd_status_flags(rig, D) & CD_STATUS_DOOR_LOCKED);
    rig.io->unplug();
    rig.work(1);
    rig.io->plug_in();
    rig.io->forget_calls();
    rig.work(3);
    ASSERT_FALSE(rig.io->calls_of(CDROM_LOCKDOOR).empty());
    EXPECT_EQ(rig.io->calls_of(CDROM_LOCKDOOR).at(0).arg, 1);
    EXPECT_TRUE(cd_status_flags(rig, D) & CD_STATUS_DOOR_LOCKED);
}

TEST(PhysicalDrive, ATrayOpenedByHandForgetsTheDiscAndAClosedOneBringsItBack) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    cd_play(rig, D, 0, 4350);
    answer_status(*rig.io, CDS_TRAY_OPEN);
    rig.work(1);
    EXPECT_TRUE(door_open(rig));
    EXPECT_EQ(cd_status_flags(rig, D) & CD_STATUS_PLAYING, 0);
    answer_status(*rig.io, CDS_DISC_OK);
    rig.work(1);
    EXPECT_FALSE(door_open(rig));
    EXPECT_TRUE(ready(rig));
}

TEST(PhysicalDrive, AChangedDiscIsNoticedWithoutAnOpenDoorBeingSeen) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    // The same disc, in again: nothing changes.
    rig.io->answer_first(IoctlAnswer{CDROM_MEDIA_CHANGED, ANY_KEY, 1, 0, {}, 1});
    rig.work(1);
    EXPECT_FALSE(door_open(rig));
    EXPECT_EQ(rig.snapshot().lead_out, 13500);
    // Another: the door shows open for one look, so the player forgets the old disc.
    rig.io->answer_first(IoctlAnswer{CDROM_MEDIA_CHANGED, ANY_KEY, 1, 0, {}, 1});
    FakeCdromIoctl& io = *rig.io;
    cdrom_tocentry lead_out{};
    lead_out.cdte_track = CDROM_LEADOUT;
    lead_out.cdte_addr.msf = frames_msf(20000);
    io.answer_first(IoctlAnswer{CDROMREADTOCENTRY, CDROM_LEADOUT, 0, 0, ioctl_bytes(lead_out), 0});
    rig.work(1);
    EXPECT_TRUE(door_open(rig));
    EXPECT_FALSE(ready(rig));
    rig.work(1);
    EXPECT_FALSE(door_open(rig));
    ASSERT_TRUE(ready(rig));
    EXPECT_EQ(rig.snapshot().lead_out, 20000);
}

TEST(PhysicalDrive, AnUnpluggedDriveShowsNoDiscUntilItIsBack) {
    PhysicalRig rig(PHYSICAL_DIGITAL);
    cd_play(rig, D, 0, 4350);
    rig.io->unplug(ENODEV);
    rig.work(1);
    EXPECT_TRUE(door_open(rig));  // so the player forgets the disc
    EXPECT_FALSE(ready(rig));
    EXPECT_EQ(cd_status_flags(rig, D) & CD_STATUS_PLAYING, 0);
    EXPECT_EQ(rig.disc_problem(D), "/dev/sr0: the drive does not answer");
    rig.work(3);  // it is tried again, and is not there yet
    EXPECT_FALSE(ready(rig));
    rig.io->plug_in();
    rig.work(3);
    EXPECT_TRUE(ready(rig));
    EXPECT_EQ(rig.disc_problem(D), "");
}

TEST(PhysicalDrive, ADriveThatCannotBeUsedSaysWhy) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "/dev/sr0: permission denied (the user must be in the cdrom group)"},
        {ENOENT, "/dev/sr0: no such drive"},
    };
    for (const auto& [error, problem] : cases) {
        const int refused = error;
        PhysicalRig rig(PHYSICAL_DIGITAL, three_tracks(), [&](FakeCdromIoctl& io) { io.set_open_error(refused); });
        EXPECT_FALSE(ready(rig));
        EXPECT_EQ(rig.disc_problem(D), problem);
    }
    PhysicalRig not_a_drive(PHYSICAL_DIGITAL, three_tracks(),
                            [](FakeCdromIoctl& io) { io.fail_all(CDROM_GET_CAPABILITY, ENOTTY); });
    EXPECT_EQ(not_a_drive.disc_problem(D), "/dev/sr0: not a CD-ROM drive");
    PhysicalRig data_disc(PHYSICAL_DIGITAL, FakeDisc{{150}, 9000, {true}, 1});
    EXPECT_FALSE(ready(data_disc));
    EXPECT_EQ(data_disc.disc_problem(D), "/dev/sr0: no audio tracks on this disc");
}

TEST(PhysicalDrive, PlaySkipsDataTracksAsACdPlayerDoes) {
    // An Enhanced CD: two audio tracks, then the data track in a second session.
    PhysicalRig rig(PHYSICAL_DIGITAL, FakeDisc{{150, 4500, 30000}, 40000, {false, false, true}, 1},
                    [](FakeCdromIoctl& io) {
                        cdrom_multisession session{};
                        session.xa_flag = 1;
                        session.addr.lba = 30000 - 150;
                        io.answer(IoctlAnswer{CDROMMULTISESSION, ANY_KEY, 0, 0, ioctl_bytes(session), 0});
                    });
    DiscToc toc;
    cd_read_toc(rig, D, toc);
    cd_play_tracks(rig, D, 2, 99, toc);
    EXPECT_EQ(rig.snapshot().play_start, 4500 - 150);
    EXPECT_EQ(rig.snapshot().play_end, 30000 - SESSION_GAP_FRAMES - 150);
    cd_play_tracks(rig, D, 3, 1, toc);  // the data track alone: nothing to hear
    EXPECT_EQ(cd_status_flags(rig, D) & CD_STATUS_PLAYING, 0);
}

// ---- The digital mode on a BIN/CUE image read through libcdio ----------------------------------

namespace {
constexpr int BASE = 2000;  // the left channel of frame f holds BASE + f

// An image of three tracks: audio 0..74, audio 75..149, data 150..224 (HSG frames).
struct ImageRig {
    TempFolder dir;
    std::string cue;
    std::shared_ptr<TestAudioSink> sink = std::make_shared<TestAudioSink>();
    std::unique_ptr<LocalDrives> drives;

    ImageRig() {
        dir.write("disc.bin", raw_ramp(BASE, 225));
        cue = dir.write("disc.cue",
                        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n  TRACK 03 MODE1/2352\n    INDEX 01 00:02:00\n");
        DriveAudioSetup audio;
        audio.open_sink = [s = sink](size_t) -> std::shared_ptr<AudioSink> { return s; };
        drives = std::make_unique<LocalDrives>(std::vector<DriveEntry>{{DRIVE_CDIO_IMAGE, "cdio:" + cue}},
                                               sink->clock(), audio);
    }
    ~ImageRig() { drives.reset(); }
    DriveState state() { return drives->drive_snapshot(0); }
    void play_to_the_end() {
        for (int step = 0; step < 2000 && state().transport == TRANSPORT_PLAYING; ++step) {
            sink->play(588 * 3);
            ASSERT_TRUE(sink->wait_idle());
        }
        ASSERT_EQ(state().transport, TRANSPORT_STOPPED);
    }
    // The left channel of each frame heard.
    std::vector<int> frames_heard() {
        std::vector<int> frames;
        const std::vector<int16_t> heard = sink->heard();
        for (size_t i = 0; i + 1 < heard.size(); i += 2 * 588) frames.push_back(heard[i]);
        return frames;
    }
};

std::vector<int> ramp(int first, int count) {
    std::vector<int> v;
    for (int f = first; f < first + count; ++f) v.push_back(BASE + f);
    return v;
}
}  // namespace

TEST(PhysicalDriveImage, TheTableComesFromTheImageWithItsDataTrack) {
    ImageRig rig;
    ASSERT_EQ(cd_disc_ready(*rig.drives, D), 1) << rig.drives->disc_problem(D);
    const DriveState state = rig.state();
    EXPECT_EQ(state.highest_track, 3);
    EXPECT_EQ(state.track_start[2], 225);
    EXPECT_EQ(state.track_start[3], 300);
    EXPECT_EQ(state.track_control[3] & 0x40, 0x40);
    EXPECT_EQ(state.track_control[1] & 0x40, 0);
    EXPECT_EQ(state.lead_out, 375);
    EXPECT_TRUE(state.audible);
}

TEST(PhysicalDriveImage, PlaysTheSamplesOfTheDiscAndStopsBeforeTheDataTrack) {
    ImageRig rig;
    ASSERT_EQ(cd_disc_ready(*rig.drives, D), 1) << rig.drives->disc_problem(D);
    DiscToc toc;
    cd_read_toc(*rig.drives, D, toc);
    cd_play_tracks(*rig.drives, D, 1, 99, toc);
    rig.play_to_the_end();
    EXPECT_EQ(rig.frames_heard(), ramp(0, 150));  // every frame of the music, exactly, and no data
    EXPECT_EQ(rig.state().head_position, 150);
    // Every sample of a frame, as the image holds it.
    const std::vector<int16_t> heard = rig.sink->heard();
    EXPECT_EQ(heard[1], ramp_right(0));
    EXPECT_EQ(heard[2 * 587 + 1], ramp_right(587));
}

TEST(PhysicalDriveImage, EjectAndCloseReadTheImageAfresh) {
    ImageRig rig;
    ASSERT_EQ(cd_disc_ready(*rig.drives, D), 1);
    cd_door_control(*rig.drives, D, DOOR_EJECT);
    // A different disc goes in while the tray is open.
    rig.dir.write("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    cd_door_control(*rig.drives, D, DOOR_CLOSE);
    bool read = false;
    for (int i = 0; i < 200 && !read; ++i) {
        read = cd_disc_ready(*rig.drives, D) == 1;
        if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(rig.state().highest_track, 1);
    DiscToc toc;
    cd_read_toc(*rig.drives, D, toc);
    cd_play(*rig.drives, D, 140, 10);
    rig.play_to_the_end();
    EXPECT_EQ(rig.frames_heard(), ramp(140, 10));
}

TEST(PhysicalDriveImage, ReportsTheCdTextOfTheDiscItRead) {
    TempFolder dir;
    dir.write("disc.bin", raw_ramp(BASE, 225));
    const std::string cue = dir.write(
        "disc.cue", "PERFORMER \"Text Band\"\nTITLE \"Text Album\"\nFILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n"
                    "    TITLE \"Text One\"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Text Two\"\n"
                    "    PERFORMER \"Guest\"\n    INDEX 01 00:01:00\n");
    ManualClock clock;
    LocalDrives drives(std::vector<DriveEntry>{{DRIVE_CDIO_IMAGE, "cdio:" + cue}}, clock);
    ASSERT_EQ(cd_disc_ready(drives, D), 1) << drives.disc_problem(D);
    const TitleSource text = drives.disc_titles(D).sources[TITLES_FROM_CD_TEXT];
    EXPECT_EQ(text.disc.title, "Text Album");
    EXPECT_EQ(text.disc.performer, "Text Band");
    ASSERT_EQ(text.tracks.size(), 2u);
    EXPECT_EQ(text.tracks[1].title, "Text Two");
    EXPECT_EQ(text.tracks[1].performer, "Guest");
    // The disc's own sheet is not read: a physical disc has none.
    EXPECT_FALSE(titles_present(drives.disc_titles(D).sources[TITLES_FROM_SHEET]));
}
