#include "platform/drives/paranoia_source.hpp"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstdio>
#include <cstring>

#include "platform/drives/cd_device.hpp"

namespace {
// paranoia's callback has no place for a context; each source is read by one thread at a time.
thread_local bool sector_lost = false;

void note_event(long, paranoia_cb_mode_t event) {
    // A skip is paranoia giving up on the sector after its retries; a read error it recovers from is not.
    if (event == PARANOIA_CB_SKIP) sector_lost = true;
}

class ParanoiaSource final : public SectorSource {
public:
    ParanoiaSource(std::string device, bool image) : device_(std::move(device)), image_(image) {}
    ~ParanoiaSource() override { close(); }

    bool open() override {
        close();
        quiet_libcdio();
        cdio_ = image_ ? cdio_open_cue(device_.c_str()) : cdio_open(device_.c_str(), DRIVER_LINUX);
        if (!cdio_) return false;
        drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!drive_) {
            close();
            return false;
        }
        cdio_cddap_verbose_set(drive_, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
        if (cdio_cddap_open(drive_) != 0) {
            close();
            return false;
        }
        if (!image_) cdio_cddap_speed_set(drive_, PARANOIA_READ_SPEED);
        paranoia_ = cdio_paranoia_init(drive_);
        if (!paranoia_) {
            close();
            return false;
        }
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        next_ = -1;
        return true;
    }

    void close() override {
        if (paranoia_) cdio_paranoia_free(paranoia_);
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
        if (cdio_) cdio_destroy(cdio_);
        paranoia_ = nullptr;
        drive_ = nullptr;
        cdio_ = nullptr;
    }

    bool read(int32_t frame, int16_t* out) override {
        if (!paranoia_) {
            std::memset(out, 0, SAMPLES_PER_FRAME * sizeof(int16_t));
            return false;
        }
        if (frame != next_) cdio_paranoia_seek(paranoia_, frame, SEEK_SET);
        next_ = frame + 1;
        sector_lost = false;
        const int16_t* samples = cdio_paranoia_read_limited(paranoia_, note_event, PARANOIA_MAX_RETRIES);
        if (!samples || sector_lost) {
            std::memset(out, 0, SAMPLES_PER_FRAME * sizeof(int16_t));
            return false;
        }
        std::memcpy(out, samples, SAMPLES_PER_FRAME * sizeof(int16_t));
        return true;
    }

private:
    std::string device_;
    bool image_;
    CdIo_t* cdio_ = nullptr;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    int32_t next_ = -1;
};
}  // namespace

std::unique_ptr<SectorSource> make_paranoia_source(const std::string& device, bool image) {
    return std::make_unique<ParanoiaSource>(device, image);
}
