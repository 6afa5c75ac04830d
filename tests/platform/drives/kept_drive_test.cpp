#include "platform/drives/kept_drive.hpp"

#include <gtest/gtest.h>

#include "cdrom/requests.hpp"
#include "platform/drives/disc_source.hpp"

namespace {
// Two tracks, the lead-out at 60:00:00 (HSG 269850).
DriveState loaded_disc() {
    DriveState drive;
    DiscLayout layout{{150, 20 * 4500}, 60 * 4500, {}};
    insert_disc_layout(drive, layout);
    return drive;
}

KeptDrive kept_from(const DriveState& drive, double now, double wall) {
    return keep_drive(drive, 0, "/rips/long.disc", 0, now, wall);
}
}  // namespace

TEST(KeptDrive, EveryKeptPartSurvivesTheFile) {
    KeptDrive a;
    a.index = 2;
    a.source = "/home/me/My Rips/disc one.cue";
    a.changer_slot = 7;
    a.highest_track = 13;
    a.lead_out = 250000;
    a.door_open = true;
    a.locked = true;
    a.volume = {1, 2, 250, 0};
    a.transport = TRANSPORT_PAUSED;
    a.play_start = 1000;
    a.play_end = 200000;
    a.play_started_wall = 1766650000.25;
    a.resume_position = 5000;
    a.head_position = 42;
    KeptDrive b;
    b.source = "demo";
    const std::vector<KeptDrive> read = parse_kept_drives(format_kept_drives({a, b}));
    ASSERT_EQ(read.size(), 2u);
    const KeptDrive& r = read[0];
    EXPECT_EQ(r.index, 2u);
    EXPECT_EQ(r.source, a.source);
    EXPECT_EQ(r.changer_slot, 7u);
    EXPECT_EQ(r.highest_track, 13);
    EXPECT_EQ(r.lead_out, 250000);
    EXPECT_TRUE(r.door_open);
    EXPECT_TRUE(r.locked);
    EXPECT_EQ(r.volume, a.volume);
    EXPECT_EQ(r.transport, TRANSPORT_PAUSED);
    EXPECT_EQ(r.play_start, 1000);
    EXPECT_EQ(r.play_end, 200000);
    EXPECT_DOUBLE_EQ(r.play_started_wall, 1766650000.25);
    EXPECT_EQ(r.resume_position, 5000);
    EXPECT_EQ(r.head_position, 42);
    EXPECT_EQ(read[1].source, "demo");
}

TEST(KeptDrive, AFileOrLineNotOfOursIsPassedOver) {
    const std::string good = format_kept_drives({KeptDrive{}});
    const std::string line = good.substr(good.find('\n') + 1);
    EXPECT_TRUE(parse_kept_drives("").empty());
    EXPECT_TRUE(parse_kept_drives("tunedek drives 9\n" + line).empty());
    const std::string bad[] = {
        "drive 0 volume=256,0,0,0 source=x\n", "drive 0 volume=1,2,3 source=x\n", "drive x source=x\n",
        "drive 0 transport=spinning source=x\n", "drive 0 head=-5 source=x\n", "drive 0 start=99999999999999 source=x\n",
        "drive 0 door=1\n", "drive 0 started=nan source=x\n", "drive 0 lock source=x\n",
    };
    for (const std::string& text : bad)
        EXPECT_EQ(parse_kept_drives("tunedek drives 1\n" + text + line).size(), 1u) << text;
    // A part a later version adds is no fault.
    EXPECT_EQ(parse_kept_drives("tunedek drives 1\ndrive 0 spin=fast source=x\n").size(), 1u);
}

TEST(KeptDrive, APlayGoesOnFromWhereItWouldBeNow) {
    DriveState was = loaded_disc();
    was.transport = TRANSPORT_PLAYING;
    was.play_start = 9000;
    was.play_end = 20000;
    was.play_started_at = 100;  // the old server's clock
    was.volume = {200, 100, 0, 0};
    const KeptDrive kept = kept_from(was, 130, 5000);  // 30 s into the play, wall clock 5000

    struct Case {
        double wall_now;
        DriveTransport transport;
        int32_t position;
    };
    const Case cases[] = {
        {5002, TRANSPORT_PLAYING, 9000 + 32 * 75},  // two seconds after it was kept
        {4000, TRANSPORT_PLAYING, 9000},            // a clock set back: from where the play started
        {5000 + 200, TRANSPORT_STOPPED, 20000},     // it would have ended: stopped at its end
    };
    for (const Case& c : cases) {
        DriveState drive = loaded_disc();
        const uint32_t serial = drive.play_serial;
        restore_kept_drive(drive, kept, 7, c.wall_now);
        EXPECT_EQ(drive_transport(drive, 7), c.transport) << c.wall_now;
        EXPECT_EQ(drive_position(drive, 7), c.position) << c.wall_now;
        EXPECT_EQ(drive.volume, was.volume);
        if (c.transport == TRANSPORT_PLAYING) {
            EXPECT_EQ(drive.play_end, 20000);
            EXPECT_NE(drive.play_serial, serial);  // a play of its own for the new sound
        }
    }
}

TEST(KeptDrive, TrayLockPauseAndHeadAreTakenUp) {
    DriveState paused = loaded_disc();
    paused.transport = TRANSPORT_PAUSED;
    paused.resume_position = 4321;
    paused.play_end = 9999;
    DriveState drive = loaded_disc();
    restore_kept_drive(drive, kept_from(paused, 0, 0), 0, 1e9);
    EXPECT_EQ(drive_transport(drive, 0), TRANSPORT_PAUSED);
    EXPECT_EQ(drive_position(drive, 0), 4321);

    DriveState stopped = loaded_disc();
    stopped.head_position = 777;
    drive = loaded_disc();
    restore_kept_drive(drive, kept_from(stopped, 0, 0), 0, 0);
    EXPECT_EQ(drive_position(drive, 0), 777);

    DriveState open = loaded_disc();
    open.door_open = true;
    open.locked = true;
    drive = loaded_disc();
    restore_kept_drive(drive, kept_from(open, 0, 0), 0, 0);
    EXPECT_TRUE(drive.door_open);
    EXPECT_TRUE(drive.locked);
    EXPECT_FALSE(drive_ready(drive));
}

TEST(KeptDrive, AnotherDiscInTheTrayKeepsOnlyTheTrayLockAndVolumes) {
    DriveState was = loaded_disc();
    was.transport = TRANSPORT_PLAYING;
    was.play_start = 100;
    was.play_end = 20000;
    was.locked = true;
    was.volume = {9, 9, 9, 9};
    DriveState other;
    DiscLayout layout{{150, 9000}, 30000, {}};
    insert_disc_layout(other, layout);
    restore_kept_drive(other, kept_from(was, 0, 0), 0, 0);
    EXPECT_EQ(drive_transport(other, 0), TRANSPORT_STOPPED);
    EXPECT_EQ(drive_position(other, 0), 0);
    EXPECT_TRUE(other.locked);
    EXPECT_EQ(other.volume, was.volume);
}

TEST(KeptDrive, OnlyTheKeptPartsCountAsAChange) {
    DriveState a = loaded_disc();
    a.transport = TRANSPORT_PLAYING;
    DriveState b = a;
    b.frames_heard = 500;
    b.heard_at = 9;
    EXPECT_FALSE(kept_parts_differ(a, b));
    for (auto change : std::initializer_list<void (*)(DriveState&)>{
             [](DriveState& d) { d.door_open = true; }, [](DriveState& d) { d.locked = true; },
             [](DriveState& d) { d.volume[2] = 1; }, [](DriveState& d) { d.play_started_at = 3; },
             [](DriveState& d) { d.head_position = 3; }, [](DriveState& d) { d.transport = TRANSPORT_PAUSED; }}) {
        DriveState c = a;
        change(c);
        EXPECT_TRUE(kept_parts_differ(a, c));
    }
}
