#pragma once
// The Linux CD-ROM ioctls a physical drive is driven by, behind one small seam: the real one
// calls ioctl(2) on the device, the fake answers from a table of requests and answers and keeps
// every call it was given, so the drive code can be tested without a drive.
#include <linux/cdrom.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CdromIoctl {
public:
    virtual ~CdromIoctl() = default;
    // Opens the device (again, after it failed): 0, or the errno that kept it shut.
    virtual int open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // ioctl(request, arg) when `data` is null, else ioctl(request, data) with `size` bytes read
    // and written there. The result, or -1 with the errno in `error`.
    virtual int call(unsigned long request, long arg, void* data, size_t size, int& error) = 0;
};

// The device at `path`, opened read-only and without blocking, so that an empty drive or an
// audio disc neither fails the open nor locks the door.
std::unique_ptr<CdromIoctl> make_linux_cdrom_ioctl(const std::string& path);

// ---- The requests, typed. Each gives the ioctl's result (or -1) and leaves the errno in `error`.

int cdrom_capability(CdromIoctl& io, int& error);
int cdrom_drive_status(CdromIoctl& io, int& error);   // CDS_NO_INFO .. CDS_DISC_OK
int cdrom_media_changed(CdromIoctl& io, int& error);  // 1 once after each change
int cdrom_eject(CdromIoctl& io, int& error);
int cdrom_close_tray(CdromIoctl& io, int& error);
int cdrom_lock_door(CdromIoctl& io, bool locked, int& error);
int cdrom_read_toc_header(CdromIoctl& io, cdrom_tochdr& header, int& error);
// The entry of `track` (CDROM_LEADOUT for the lead-out) with its start in MSF.
int cdrom_read_toc_entry(CdromIoctl& io, uint8_t track, cdrom_tocentry& entry, int& error);
// Where the last session starts (LBA), and whether the disc has more than one.
int cdrom_last_session(CdromIoctl& io, cdrom_multisession& session, int& error);
// Plays from Red Book frame `start` up to (not including) `end`.
int cdrom_play_msf(CdromIoctl& io, int32_t start, int32_t end, int& error);
int cdrom_pause(CdromIoctl& io, int& error);
int cdrom_resume(CdromIoctl& io, int& error);
// The position in MSF.
int cdrom_read_subchannel(CdromIoctl& io, cdrom_subchnl& subchannel, int& error);
int cdrom_set_volume(CdromIoctl& io, const std::array<uint8_t, 4>& volume, int& error);
int cdrom_read_volume(CdromIoctl& io, std::array<uint8_t, 4>& volume, int& error);

int32_t msf_frames(const cdrom_msf0& msf);
cdrom_msf0 frames_msf(int32_t frames);

// ---- The fake ----------------------------------------------------------------------------------

constexpr int ANY_KEY = -1;

// One answer of the fake: to `request` whose key (the integer argument, or the first byte of the
// data: a TOC entry's track) is `key`, or any key.
struct IoctlAnswer {
    unsigned long request = 0;
    int key = ANY_KEY;
    int result = 0;
    int error = 0;              // with result -1
    std::vector<uint8_t> data;  // written over the caller's data (up to its size)
    int uses = 0;               // 0: every time; else this many times, then the row is spent
};

// What the fake was given: the data as the caller passed it in.
struct IoctlCall {
    unsigned long request = 0;
    long arg = 0;
    std::vector<uint8_t> data;
};

template <typename Record>
std::vector<uint8_t> ioctl_bytes(const Record& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Answers from its table, the first row that matches and is not spent; a request no row answers
// succeeds with 0 and its data untouched. Safe to use from a drive's worker and a test at once.
class FakeCdromIoctl final : public CdromIoctl {
public:
    int open() override;
    void close() override;
    bool is_open() const override;
    int call(unsigned long request, long arg, void* data, size_t size, int& error) override;

    // Rows are looked at in the order given; `answer_first` puts one before all others.
    void answer(IoctlAnswer row);
    void answer_first(IoctlAnswer row);
    // Every request of this kind from now on fails with `error` (and the table's rows for it go).
    void fail_all(unsigned long request, int error);
    // From now on the device is gone: every call and every open fails with `error`.
    void unplug(int error = ENODEV);
    // It is back: opens and calls are answered from the table again.
    void plug_in();
    void set_open_error(int error);
    // Called (without the fake's lock) at each request before it is answered: a test's clock
    // may move by what a slow drive would take.
    std::function<void(unsigned long request)> on_call;

    std::vector<IoctlCall> calls() const;
    // Of the calls, those of `request`.
    std::vector<IoctlCall> calls_of(unsigned long request) const;
    void forget_calls();
    int opens() const;

private:
    mutable std::mutex lock_;
    std::vector<IoctlAnswer> rows_;
    std::vector<IoctlCall> calls_;
    bool open_ = false;
    int open_error_ = 0;
    int unplugged_error_ = 0;
    int opens_ = 0;
};
