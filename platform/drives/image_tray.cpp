#include "platform/drives/image_tray.hpp"

#include <cdio/cdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/drives/cd_device.hpp"

namespace {
class ImageTray final : public CdromIoctl {
public:
    explicit ImageTray(std::string path) : path_(std::move(path)) {}
    ~ImageTray() override { close(); }

    int open() override {
        close();
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return errno;
        open_ = true;
        if (!tray_open_) load();
        return 0;
    }
    void close() override {
        unload();
        open_ = false;
    }
    bool is_open() const override { return open_; }

    int call(unsigned long request, long arg, void* data, size_t, int& error) override {
        error = 0;
        if (!open_) return fail(EBADF, error);
        switch (request) {
            case CDROM_GET_CAPABILITY:
                return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_MEDIA_CHANGED | CDC_DRIVE_STATUS |
                       CDC_MULTI_SESSION;
            case CDROM_DRIVE_STATUS:
                return tray_open_ ? CDS_TRAY_OPEN : cdio_ ? CDS_DISC_OK : CDS_NO_DISC;
            case CDROM_MEDIA_CHANGED: {
                const bool changed = changed_;
                changed_ = false;
                return changed ? 1 : 0;
            }
            case CDROMEJECT:
                if (locked_) return fail(EBUSY, error);
                tray_open_ = true;
                unload();
                return 0;
            case CDROMCLOSETRAY:
                if (tray_open_) {
                    tray_open_ = false;
                    load();
                    changed_ = true;
                }
                return 0;
            case CDROM_LOCKDOOR:
                locked_ = arg != 0;
                return 0;
            case CDROMREADTOCHDR:
                return read_header(static_cast<cdrom_tochdr*>(data), error);
            case CDROMREADTOCENTRY:
                return read_entry(static_cast<cdrom_tocentry*>(data), error);
            case CDROMMULTISESSION:
                static_cast<cdrom_multisession*>(data)->xa_flag = 0;
                return 0;
            default:
                return fail(EINVAL, error);  // it reads; it does not play
        }
    }

private:
    static int fail(int code, int& error) {
        error = code;
        return -1;
    }
    void load() {
        quiet_libcdio();
        cdio_ = cdio_open_cue(path_.c_str());
    }
    void unload() {
        if (cdio_) cdio_destroy(cdio_);
        cdio_ = nullptr;
    }
    int read_header(cdrom_tochdr* header, int& error) {
        if (!cdio_) return fail(ENOMEDIUM, error);
        const track_t first = cdio_get_first_track_num(cdio_), last = cdio_get_last_track_num(cdio_);
        if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK) return fail(EIO, error);
        header->cdth_trk0 = first;
        header->cdth_trk1 = last;
        return 0;
    }
    int read_entry(cdrom_tocentry* entry, int& error) {
        if (!cdio_) return fail(ENOMEDIUM, error);
        const track_t track =
            entry->cdte_track == CDROM_LEADOUT ? static_cast<track_t>(CDIO_CDROM_LEADOUT_TRACK) : entry->cdte_track;
        const lba_t lba = cdio_get_track_lba(cdio_, track);  // Red Book: 150 at 00:02:00
        if (lba == CDIO_INVALID_LBA) return fail(EIO, error);
        uint8_t control = 0;
        if (track != CDIO_CDROM_LEADOUT_TRACK) {
            if (cdio_get_track_format(cdio_, track) != TRACK_FORMAT_AUDIO) control |= 0x04;
            if (cdio_get_track_copy_permit(cdio_, track) == CDIO_TRACK_FLAG_TRUE) control |= 0x02;
            if (cdio_get_track_preemphasis(cdio_, track) == CDIO_TRACK_FLAG_TRUE) control |= 0x01;
            if (cdio_get_track_channels(cdio_, track) == 4) control |= 0x08;
        }
        entry->cdte_adr = 1;
        entry->cdte_ctrl = control & 0x0F;
        if (entry->cdte_format == CDROM_LBA) {
            entry->cdte_addr.lba = lba - 150;
        } else {
            entry->cdte_addr.msf = frames_msf(lba);
        }
        return 0;
    }

    std::string path_;
    bool open_ = false;
    bool tray_open_ = false;
    bool locked_ = false;
    bool changed_ = false;
    CdIo_t* cdio_ = nullptr;
};
}  // namespace

std::unique_ptr<CdromIoctl> make_image_tray(const std::string& cue_path) {
    return std::make_unique<ImageTray>(cue_path);
}
