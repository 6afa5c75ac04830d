/*
 * Builds the table of contents a drive would report and derives the disc's three names from it.
 * The image overload only collects starts and data flags, then calls the first.
 */
#include "support/disc_identity_fixtures.hpp"

#include <ostream>

#include "cdrom/disc.hpp"
#include "core/disc_record.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_ids.hpp"

DiscNames disc_names_of(const std::vector<int32_t>& starts, const std::vector<bool>& data, int32_t lead_out) {
    if (starts.empty()) return {};
    // The drive's table counts from the end of the two-second pregap.
    DiscToc toc;
    for (size_t t = 0; t < starts.size(); ++t) {
        TocEntry entry;
        entry.start = starts[t] - FIRST_TRACK_FRAME;
        // The control bits sit in the upper half of the byte. A track beyond the end of `data`
        // counts as audio.
        entry.control = t < data.size() && data[t] ? CONTROL_DATA << 4 : 0;
        toc.entries.push_back(entry);
    }
    // Measured from the first track's start, not from frame 0, so a later first track shortens it.
    const int32_t length = lead_out - starts.front();
    CdPosition position;
    frames_to_msf(length, position.disc_len_min, position.disc_len_sec, position.disc_len_frame);
    DiscRecord disc;
    compute_idnum(disc, toc, position);
    const DiscIds ids = disc_ids_of(toc_layout(toc, length));
    return {disc.idnum, ids.freedb, ids.musicbrainz};
}

DiscNames disc_names_of(const DiscImage& image) {
    std::vector<int32_t> starts;
    std::vector<bool> data;
    for (const auto& track : image.tracks) {
        starts.push_back(track.start);
        data.push_back(!track.is_audio);
    }
    return disc_names_of(starts, data, image.lead_out);
}
