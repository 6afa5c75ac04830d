#include "platform/drives/cd_text.hpp"

#include <cdio/cdtext.h>

#include "platform/drives/cd_device.hpp"

namespace {
std::string field(const cdtext_t* text, cdtext_field_t which, track_t track) {
    const char* value = cdtext_get_const(text, which, track);
    return value ? value : "";
}
}  // namespace

TitleSource cd_text_titles(CdIo_t* cdio) {
    TitleSource source;
    if (!cdio) return source;
    quiet_libcdio();
    const cdtext_t* text = cdio_get_cdtext(cdio);
    if (!text) return source;
    source.disc = CarriedText{field(text, CDTEXT_FIELD_TITLE, 0).substr(0, CARRIED_TEXT_LIMIT),
                              field(text, CDTEXT_FIELD_PERFORMER, 0).substr(0, CARRIED_TEXT_LIMIT)};
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK) return source;
    for (int track = first; track <= last && source.tracks.size() < CARRIED_TRACK_LIMIT; ++track) {
        const auto number = static_cast<track_t>(track);
        source.tracks.push_back(CarriedText{field(text, CDTEXT_FIELD_TITLE, number).substr(0, CARRIED_TEXT_LIMIT),
                                            field(text, CDTEXT_FIELD_PERFORMER, number).substr(0, CARRIED_TEXT_LIMIT)});
    }
    return source;
}

namespace {
TitleSource opened_cd_text(const std::string& path, driver_id_t driver) {
    quiet_libcdio();
    CdIo_t* cdio = cdio_open(path.c_str(), driver);
    TitleSource source = cd_text_titles(cdio);
    if (cdio) cdio_destroy(cdio);
    return source;
}
}  // namespace

TitleSource image_cd_text(const std::string& cue_path) { return opened_cd_text(cue_path, DRIVER_BINCUE); }

TitleSource device_cd_text(const std::string& device) { return opened_cd_text(device, DRIVER_DEVICE); }
