#include "support/physical_fixtures.hpp"

#include "cdrom/requests.hpp"

void answer_toc(FakeCdromIoctl& io, const FakeDisc& disc) {
    cdrom_tochdr header{};
    header.cdth_trk0 = static_cast<uint8_t>(disc.first);
    header.cdth_trk1 = static_cast<uint8_t>(disc.first + static_cast<int>(disc.starts.size()) - 1);
    io.answer(IoctlAnswer{CDROMREADTOCHDR, ANY_KEY, 0, 0, ioctl_bytes(header), 0});
    auto entry = [&](int track, int32_t start, bool data) {
        cdrom_tocentry e{};
        e.cdte_track = static_cast<uint8_t>(track);
        e.cdte_adr = 1;
        e.cdte_ctrl = data ? 0x04 : 0x00;
        e.cdte_format = CDROM_MSF;
        e.cdte_addr.msf = frames_msf(start);
        io.answer(IoctlAnswer{CDROMREADTOCENTRY, track, 0, 0, ioctl_bytes(e), 0});
    };
    for (size_t k = 0; k < disc.starts.size(); ++k)
        entry(disc.first + static_cast<int>(k), disc.starts[k], k < disc.data.size() && disc.data[k]);
    entry(CDROM_LEADOUT, disc.lead_out, false);
}

void answer_status(FakeCdromIoctl& io, int status) {
    io.answer_first(IoctlAnswer{CDROM_DRIVE_STATUS, ANY_KEY, status, 0, {}, 0});
}

void answer_subchannel(FakeCdromIoctl& io, int audio_status, int32_t at) {
    cdrom_subchnl q{};
    q.cdsc_format = CDROM_MSF;
    q.cdsc_audiostatus = static_cast<uint8_t>(audio_status);
    q.cdsc_absaddr.msf = frames_msf(at);
    io.answer_first(IoctlAnswer{CDROMSUBCHNL, ANY_KEY, 0, 0, ioctl_bytes(q), 0});
}

FakeDisc three_tracks() { return FakeDisc{{150, 4500, 9000}, 13500, {}, 1}; }

PhysicalRig::PhysicalRig(PhysicalMode mode, const FakeDisc& disc, const std::function<void(FakeCdromIoctl&)>& prepare) {
    auto fake = std::make_unique<FakeCdromIoctl>();
    io = fake.get();
    if (disc.starts.empty()) {
        answer_status(*io, CDS_NO_DISC);
    } else {
        answer_status(*io, CDS_DISC_OK);
        answer_toc(*io, disc);
    }
    if (prepare) prepare(*io);
    PhysicalDriveSetup setup;
    setup.name = "/dev/sr0";
    setup.mode = mode;
    setup.io = std::move(fake);
    setup.threaded = false;
    drive = std::make_unique<PhysicalDrive>(std::move(setup), PhysicalDriveLink{0, state, lock, nullptr, clock});
    work();
}

PhysicalRig::~PhysicalRig() { drive.reset(); }

void PhysicalRig::send_request(int16_t, DeviceRequest& request) {
    std::lock_guard<std::mutex> hold(lock);
    drive->request(clock.now(), request);
}

std::string PhysicalRig::disc_problem(int16_t) {
    std::lock_guard<std::mutex> hold(lock);
    return drive_problem(state);
}

void PhysicalRig::work(double seconds) {
    clock.advance(seconds);
    drive->work();
}

DriveState PhysicalRig::snapshot() {
    std::lock_guard<std::mutex> hold(lock);
    return state;
}
