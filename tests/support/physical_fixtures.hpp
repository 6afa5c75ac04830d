#pragma once
// A physical drive without a drive: the fake ioctl table answering as a drive with a disc, and
// a driver service that puts one PhysicalDrive behind it on a manual clock, its worker run by
// the test, round by round.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/drives/cdrom_ioctl.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/physical_drive.hpp"

// A disc of tracks starting at `starts` (Red Book frames; track numbers from `first`), data
// tracks where `data` says so, and the lead-out: the header, each entry and the lead-out.
struct FakeDisc {
    std::vector<int32_t> starts;
    int32_t lead_out = 0;
    std::vector<bool> data;  // per track; missing: audio
    int first = 1;
};
void answer_toc(FakeCdromIoctl& io, const FakeDisc& disc);
void answer_status(FakeCdromIoctl& io, int status);
// The Q channel of a drive in `audio_status` at Red Book frame `at`.
void answer_subchannel(FakeCdromIoctl& io, int audio_status, int32_t at);
// Three audio tracks at 00:02:00, 01:00:00, 02:00:00 and the lead-out at 03:00:00.
FakeDisc three_tracks();

struct PhysicalRig : public DriverService {
    ManualClock clock;
    DriveState state;
    std::mutex lock;
    FakeCdromIoctl* io = nullptr;  // owned by the drive
    std::unique_ptr<PhysicalDrive> drive;

    // A drive in `mode` on the fake, with a disc (or none: `disc` without starts) in it; the
    // worker has had its first round.
    // `prepare` adds to the fake's answers before that first round.
    explicit PhysicalRig(PhysicalMode mode, const FakeDisc& disc = three_tracks(),
                         const std::function<void(FakeCdromIoctl&)>& prepare = {});
    ~PhysicalRig() override;

    InstallationCheck installation_check() override { return {1, 3}; }
    void send_request(int16_t unit, DeviceRequest& request) override;
    std::string disc_problem(int16_t) override;

    // One round of the worker, after `seconds` on the clock (a look is due each half second).
    void work(double seconds = 0);
    DriveState snapshot();
};
