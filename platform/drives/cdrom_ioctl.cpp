#include "platform/drives/cdrom_ioctl.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/drives/request_codes.hpp"

namespace {
class LinuxCdromIoctl final : public CdromIoctl {
public:
    explicit LinuxCdromIoctl(std::string path) : path_(std::move(path)) {}
    ~LinuxCdromIoctl() override { close(); }
    int open() override {
        close();
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return fd_ < 0 ? errno : 0;
    }
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool is_open() const override { return fd_ >= 0; }
    int call(unsigned long request, long arg, void* data, size_t, int& error) override {
        if (fd_ < 0) {
            error = EBADF;
            return -1;
        }
        int result = 0;
        do {
            result = data ? ::ioctl(fd_, request, data) : ::ioctl(fd_, request, arg);
        } while (result < 0 && errno == EINTR);
        error = result < 0 ? errno : 0;
        return result;
    }

private:
    std::string path_;
    int fd_ = -1;
};

template <typename Record>
int call_with(CdromIoctl& io, unsigned long request, Record& record, int& error) {
    return io.call(request, 0, &record, sizeof record, error);
}
}  // namespace

std::unique_ptr<CdromIoctl> make_linux_cdrom_ioctl(const std::string& path) {
    return std::make_unique<LinuxCdromIoctl>(path);
}

int cdrom_capability(CdromIoctl& io, int& error) { return io.call(CDROM_GET_CAPABILITY, 0, nullptr, 0, error); }
int cdrom_drive_status(CdromIoctl& io, int& error) {
    return io.call(CDROM_DRIVE_STATUS, CDSL_CURRENT, nullptr, 0, error);
}
int cdrom_media_changed(CdromIoctl& io, int& error) {
    return io.call(CDROM_MEDIA_CHANGED, CDSL_CURRENT, nullptr, 0, error);
}
int cdrom_eject(CdromIoctl& io, int& error) { return io.call(CDROMEJECT, 0, nullptr, 0, error); }
int cdrom_close_tray(CdromIoctl& io, int& error) { return io.call(CDROMCLOSETRAY, 0, nullptr, 0, error); }
int cdrom_lock_door(CdromIoctl& io, bool locked, int& error) {
    return io.call(CDROM_LOCKDOOR, locked ? 1 : 0, nullptr, 0, error);
}

int cdrom_read_toc_header(CdromIoctl& io, cdrom_tochdr& header, int& error) {
    header = {};
    return call_with(io, CDROMREADTOCHDR, header, error);
}

int cdrom_read_toc_entry(CdromIoctl& io, uint8_t track, cdrom_tocentry& entry, int& error) {
    entry = {};
    entry.cdte_track = track;
    entry.cdte_format = CDROM_MSF;
    return call_with(io, CDROMREADTOCENTRY, entry, error);
}

int32_t msf_frames(const cdrom_msf0& msf) {
    return msf.minute * FRAMES_PER_MINUTE + msf.second * FRAMES_PER_SECOND + msf.frame;
}

cdrom_msf0 frames_msf(int32_t frames) {
    frames = std::clamp(frames, 0, 99 * FRAMES_PER_MINUTE + 59 * FRAMES_PER_SECOND + 74);
    cdrom_msf0 msf{};
    msf.minute = static_cast<uint8_t>(frames / FRAMES_PER_MINUTE);
    msf.second = static_cast<uint8_t>(frames / FRAMES_PER_SECOND % 60);
    msf.frame = static_cast<uint8_t>(frames % FRAMES_PER_SECOND);
    return msf;
}

int cdrom_play_msf(CdromIoctl& io, int32_t start, int32_t end, int& error) {
    const cdrom_msf0 from = frames_msf(start), to = frames_msf(end);
    cdrom_msf msf{};
    msf.cdmsf_min0 = from.minute;
    msf.cdmsf_sec0 = from.second;
    msf.cdmsf_frame0 = from.frame;
    msf.cdmsf_min1 = to.minute;
    msf.cdmsf_sec1 = to.second;
    msf.cdmsf_frame1 = to.frame;
    return call_with(io, CDROMPLAYMSF, msf, error);
}

int cdrom_last_session(CdromIoctl& io, cdrom_multisession& session, int& error) {
    session = {};
    session.addr_format = CDROM_LBA;
    return call_with(io, CDROMMULTISESSION, session, error);
}

int cdrom_pause(CdromIoctl& io, int& error) { return io.call(CDROMPAUSE, 0, nullptr, 0, error); }
int cdrom_resume(CdromIoctl& io, int& error) { return io.call(CDROMRESUME, 0, nullptr, 0, error); }

int cdrom_read_subchannel(CdromIoctl& io, cdrom_subchnl& subchannel, int& error) {
    subchannel = {};
    subchannel.cdsc_format = CDROM_MSF;
    return call_with(io, CDROMSUBCHNL, subchannel, error);
}

int cdrom_set_volume(CdromIoctl& io, const std::array<uint8_t, 4>& volume, int& error) {
    cdrom_volctrl control{};
    control.channel0 = volume[0];
    control.channel1 = volume[1];
    control.channel2 = volume[2];
    control.channel3 = volume[3];
    return call_with(io, CDROMVOLCTRL, control, error);
}

int cdrom_read_volume(CdromIoctl& io, std::array<uint8_t, 4>& volume, int& error) {
    cdrom_volctrl control{};
    const int result = call_with(io, CDROMVOLREAD, control, error);
    if (result >= 0) volume = {control.channel0, control.channel1, control.channel2, control.channel3};
    return result;
}

// ---- The fake ----------------------------------------------------------------------------------

int FakeCdromIoctl::open() {
    std::lock_guard<std::mutex> hold(lock_);
    ++opens_;
    const int error = unplugged_error_ ? unplugged_error_ : open_error_;
    open_ = error == 0;
    return error;
}

void FakeCdromIoctl::close() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = false;
}

bool FakeCdromIoctl::is_open() const {
    std::lock_guard<std::mutex> hold(lock_);
    return open_;
}

int FakeCdromIoctl::call(unsigned long request, long arg, void* data, size_t size, int& error) {
    if (on_call) on_call(request);
    std::lock_guard<std::mutex> hold(lock_);
    IoctlCall call{request, arg, {}};
    if (data) call.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    calls_.push_back(call);
    error = 0;
    if (unplugged_error_ || !open_) {
        error = unplugged_error_ ? unplugged_error_ : EBADF;
        return -1;
    }
    const int key = data ? (size > 0 ? static_cast<uint8_t*>(data)[0] : ANY_KEY) : static_cast<int>(arg);
    for (IoctlAnswer& row : rows_) {
        if (row.request != request || (row.key != ANY_KEY && row.key != key) || row.uses < 0) continue;
        if (row.uses > 0 && --row.uses == 0) row.uses = -1;  // spent after this answer
        if (data && !row.data.empty()) std::memcpy(data, row.data.data(), std::min(size, row.data.size()));
        error = row.result < 0 ? row.error : 0;
        return row.result;
    }
    return 0;
}

void FakeCdromIoctl::answer(IoctlAnswer row) {
    std::lock_guard<std::mutex> hold(lock_);
    rows_.push_back(std::move(row));
}

void FakeCdromIoctl::answer_first(IoctlAnswer row) {
    std::lock_guard<std::mutex> hold(lock_);
    rows_.insert(rows_.begin(), std::move(row));
}

void FakeCdromIoctl::fail_all(unsigned long request, int error) {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(rows_, [request](const IoctlAnswer& row) { return row.request == request; });
    rows_.push_back(IoctlAnswer{request, ANY_KEY, -1, error, {}, 0});
}

void FakeCdromIoctl::unplug(int error) {
    std::lock_guard<std::mutex> hold(lock_);
    unplugged_error_ = error;
}

void FakeCdromIoctl::plug_in() {
    std::lock_guard<std::mutex> hold(lock_);
    unplugged_error_ = 0;
}

void FakeCdromIoctl::set_open_error(int error) {
    std::lock_guard<std::mutex> hold(lock_);
    open_error_ = error;
}

std::vector<IoctlCall> FakeCdromIoctl::calls() const {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

std::vector<IoctlCall> FakeCdromIoctl::calls_of(unsigned long request) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<IoctlCall> found;
    for (const IoctlCall& call : calls_)
        if (call.request == request) found.push_back(call);
    return found;
}

void FakeCdromIoctl::forget_calls() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.clear();
}

int FakeCdromIoctl::opens() const {
    std::lock_guard<std::mutex> hold(lock_);
    return opens_;
}
