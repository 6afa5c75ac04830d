#include "library/disc_ids.hpp"

#include <discid/discid.h>

#include <memory>

#include "core/disc_record.hpp"
#include "platform/drives/request_codes.hpp"

namespace {
constexpr uint8_t CONTROL_DATA_BIT = 0x40;  // the data bit of the control nibble, as the table holds it
constexpr int MAX_TRACKS = 99;
// The longest disc libdiscid accepts.
constexpr int32_t MAX_LEAD_OUT = 99 * 60 * 75 + 59 * 75 + 74;

using DiscIdHandle = std::unique_ptr<DiscId, decltype(&discid_free)>;

// The IDs of tracks 1..last ending at `lead_out`, or "" when libdiscid refuses the table.
bool put_table(DiscId* handle, const TocLayout& layout, int last, int32_t lead_out) {
    int offsets[MAX_TRACKS + 1] = {};
    offsets[0] = lead_out;
    for (int k = 1; k <= last; ++k) offsets[k] = layout.starts[static_cast<size_t>(k - 1)];
    return discid_put(handle, 1, last, offsets) != 0;
}

bool plausible(const TocLayout& layout) {
    if (layout.starts.empty() || layout.starts.size() > MAX_TRACKS) return false;
    int32_t previous = -1;
    for (int32_t start : layout.starts) {
        if (start <= previous || start < 0) return false;
        previous = start;
    }
    return layout.lead_out > previous && layout.lead_out <= MAX_LEAD_OUT;
}
}  // namespace

TocLayout toc_layout(const DiscToc& toc, int32_t disc_length) {
    TocLayout layout;
    const int16_t n = toc_track_count(toc);
    for (int16_t k = 1; k <= n; ++k) {
        const TocEntry& entry = toc.entries[static_cast<size_t>(k)];
        layout.starts.push_back(entry.start + PREGAP_FRAMES);
        layout.data.push_back((entry.control & CONTROL_DATA_BIT) != 0);
    }
    layout.lead_out = n > 0 ? toc.entries[1].start + PREGAP_FRAMES + disc_length : 0;
    return layout;
}

DiscIds disc_ids_of(const TocLayout& layout) {
    DiscIds ids;
    if (!plausible(layout)) return ids;
    const int count = static_cast<int>(layout.starts.size());
    DiscIdHandle handle(discid_new(), &discid_free);
    if (!handle) return ids;
    if (put_table(handle.get(), layout, count, layout.lead_out)) ids.freedb = discid_get_freedb_id(handle.get());
    int last = count;
    int32_t lead_out = layout.lead_out;
    if (count > 1 && layout.data[static_cast<size_t>(count - 1)]) {
        last = count - 1;
        lead_out = layout.starts[static_cast<size_t>(count - 1)] - DATA_SESSION_GAP;
    }
    if (lead_out > layout.starts[static_cast<size_t>(last - 1)] && put_table(handle.get(), layout, last, lead_out))
        ids.musicbrainz = discid_get_id(handle.get());
    return ids;
}

void compute_disc_ids(DiscRecord& disc, const DiscToc& toc) {
    const DiscIds ids = disc_ids_of(toc_layout(toc, disc.disc_length));
    disc.freedb_id = ids.freedb;
    disc.musicbrainz_id = ids.musicbrainz;
}

std::string cddb_toc_words(const TocLayout& layout) {
    std::string words = std::to_string(layout.starts.size());
    for (int32_t start : layout.starts) words += " " + std::to_string(start);
    return words + " " + std::to_string(layout.lead_out / 75);
}
