#include "platform/drives/analog_drive.hpp"

#include <gtest/gtest.h>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "support/physical_fixtures.hpp"

namespace {
constexpr int16_t D = 3;

// The requests the drive's own transport got, by name, in order.
std::vector<std::string> transport_calls(const FakeCdromIoctl& io) {
    std::vector<std::string> names;
    for (const IoctlCall& call : io.calls()) {
        switch (call.request) {
            case CDROMPLAYMSF:
                names.push_back("play " + std::to_string(call.data[0]) + ":" + std::to_string(call.data[1]) + ":" +
                                std::to_string(call.data[2]) + "-" + std::to_string(call.data[3]) + ":" +
                                std::to_string(call.data[4]) + ":" + std::to_string(call.data[5]));
                break;
            case CDROMPAUSE:
                names.push_back("pause");
                break;
            case CDROMRESUME:
                names.push_back("resume");
                break;
            case CDROMSTOP:
                names.push_back("stop");
                break;
            case CDROMVOLCTRL:
                names.push_back("volume " + std::to_string(call.data[0]) + "," + std::to_string(call.data[3]));
                break;
            default:
                break;
        }
    }
    return names;
}

struct AnalogRig : PhysicalRig {
    AnalogRig() : PhysicalRig(PHYSICAL_ANALOG) { io->forget_calls(); }
    std::vector<std::string> sent() {
        work();
        std::vector<std::string> names = transport_calls(*io);
        io->forget_calls();
        return names;
    }
    int16_t flags() { return cd_status_flags(*this, D) & (CD_STATUS_PLAYING | CD_STATUS_PAUSED); }
};

using Calls = std::vector<std::string>;
}  // namespace

TEST(AnalogDrive, PlayPauseResumeAndStopGoToTheDrivesOwnTransport) {
    AnalogRig rig;
    cd_play(rig, D, 0, 4350);  // 00:02:00 up to 01:00:00
    EXPECT_EQ(rig.sent(), (Calls{"play 0:2:0-1:0:0"}));
    EXPECT_EQ(rig.flags(), CD_STATUS_PLAYING);
    cd_pause(rig, D);
    EXPECT_EQ(rig.sent(), (Calls{"pause"}));
    EXPECT_EQ(rig.flags(), CD_STATUS_PAUSED);
    cd_resume(rig, D);
    EXPECT_EQ(rig.sent(), (Calls{"resume"}));
    // A full stop: the first STOP AUDIO pauses, the second only forgets where to resume. The
    // drive is never spun down.
    cd_stop(rig, D);
    EXPECT_EQ(rig.sent(), (Calls{"pause"}));
    EXPECT_EQ(rig.flags(), 0);
    cd_resume(rig, D);
    EXPECT_EQ(rig.sent(), Calls{});
    EXPECT_EQ(rig.flags(), 0);
}

TEST(AnalogDrive, SeekIsAPlayFromTheTargetAndAPauseThere) {
    AnalogRig rig;
    cd_seek(rig, D, 4350);
    EXPECT_EQ(rig.sent(), (Calls{"play 1:0:0-3:0:0", "pause"}));
    EXPECT_EQ(rig.flags(), 0);  // stopped, as the player sees it, with the head at the target
    EXPECT_EQ(rig.snapshot().head_position, 4350);
}

TEST(AnalogDrive, VolumesGoToTheDriveAndTheDrivesOwnAreReadAtFirst) {
    AnalogRig rig;
    cd_set_volume(rig, D, 200, 200, 200, 200);
    EXPECT_EQ(rig.sent(), (Calls{"volume 200,200"}));

    cdrom_volctrl kept{};
    kept.channel0 = 90;
    kept.channel1 = 91;
    PhysicalRig fresh(PHYSICAL_ANALOG, three_tracks(), [&](FakeCdromIoctl& io) {
        io.answer(IoctlAnswer{CDROMVOLREAD, ANY_KEY, 0, 0, ioctl_bytes(kept), 0});
    });
    EXPECT_EQ(fresh.snapshot().volume[0], 90);
    EXPECT_EQ(fresh.snapshot().volume[1], 91);
}

TEST(AnalogDrive, TheQChannelKeepsThePositionAndTheEndOfPlayHonest) {
    AnalogRig rig;
    DiscToc toc;
    cd_read_toc(rig, D, toc);
    cd_play(rig, D, 0, 4350);
    rig.sent();
    // Ten seconds on the clock, but the drive took two to spin up: it is at eight.
    rig.clock.advance(10);
    answer_subchannel(*rig.io, CDROM_AUDIO_PLAY, 150 + 8 * 75);
    rig.work(0.3);
    CdPosition position;
    cd_read_position(rig, D, position, toc);
    EXPECT_EQ(position.disc_frames, 8 * 75);  // what the drive said, not what the clock says
    // The drive finished early (its end came before the clock's): the play is over.
    answer_subchannel(*rig.io, CDROM_AUDIO_COMPLETED, 4500);
    rig.work(0.3);
    EXPECT_EQ(rig.flags(), 0);
    EXPECT_EQ(rig.snapshot().head_position, 4350);

    // Paused on the drive by someone else: the player sees it paused where the drive is.
    cd_play(rig, D, 0, 4350);
    rig.sent();
    answer_subchannel(*rig.io, CDROM_AUDIO_PAUSED, 150 + 100);
    rig.work(0.3);
    EXPECT_EQ(rig.flags(), CD_STATUS_PAUSED);
    EXPECT_EQ(rig.snapshot().resume_position, 100);

    // A drive that stops with an error, or never plays (many USB drives ignore the command).
    cd_play(rig, D, 0, 4350);
    rig.sent();
    answer_subchannel(*rig.io, CDROM_AUDIO_NO_STATUS, 150 + 40);
    rig.work(0.3);
    EXPECT_EQ(rig.flags(), 0);
    EXPECT_EQ(rig.snapshot().head_position, 40);
}

TEST(AnalogDrive, APlayTheDriveRefusesLeavesItStopped) {
    AnalogRig rig;
    rig.io->fail_all(CDROMPLAYMSF, EIO);
    cd_play(rig, D, 0, 4350);
    rig.sent();
    EXPECT_EQ(rig.flags(), 0);
}

TEST(AnalogDrive, ADiscTheDriveAlreadyPlaysIsTakenUp) {
    // Left playing by the server before this one: the drive went on by itself.
    PhysicalRig rig(PHYSICAL_ANALOG, three_tracks(),
                    [](FakeCdromIoctl& io) { answer_subchannel(io, CDROM_AUDIO_PLAY, 4500 + 75); });
    EXPECT_EQ(cd_status_flags(rig, D) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    EXPECT_EQ(drive_position(rig.snapshot(), rig.clock.now()), 4350 + 75);
    EXPECT_EQ(rig.snapshot().play_end, 13500 - 150);

    PhysicalRig paused(PHYSICAL_ANALOG, three_tracks(),
                       [](FakeCdromIoctl& io) { answer_subchannel(io, CDROM_AUDIO_PAUSED, 9000); });
    EXPECT_EQ(cd_status_flags(paused, D) & CD_STATUS_PAUSED, CD_STATUS_PAUSED);
    EXPECT_EQ(paused.snapshot().resume_position, 9000 - 150);
}

TEST(AnalogDrive, NothingButDataInTheRangeIsNotPlayed) {
    PhysicalRig rig(PHYSICAL_ANALOG, FakeDisc{{150, 4500}, 9000, {true, false}, 1});
    rig.io->forget_calls();
    DiscToc toc;
    cd_read_toc(rig, D, toc);
    cd_play_tracks(rig, D, 1, 99, toc);  // from the data track on: the music starts at track 2
    rig.work();
    EXPECT_EQ(transport_calls(*rig.io), (Calls{"play 1:0:0-2:0:0"}));
    rig.io->forget_calls();
    cd_play_tracks(rig, D, 1, 1, toc);  // the data track alone
    rig.work();
    EXPECT_EQ(transport_calls(*rig.io), (Calls{"pause"}));
    EXPECT_EQ(cd_status_flags(rig, D) & CD_STATUS_PLAYING, 0);
}
