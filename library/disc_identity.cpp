#include "library/disc_identity.hpp"

#include <cstdio>

#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "core/disc_record.hpp"
#include "core/track_bounds.hpp"
#include "tui/text.hpp"

namespace {
std::string hex_upper(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}
}  // namespace

void compute_idnum(DiscRecord& disc, const DiscToc& toc, const CdPosition& position) {
    const int32_t length = (position.disc_len_min * 60 + position.disc_len_sec) * 75 + position.disc_len_frame;
    disc.disc_length = length;
    disc.idnum = std::to_string(length + 1000000).substr(1);
    const int16_t n = toc_track_count(toc);
    int64_t total = 0, running = 0, sum = 0;
    for (int16_t i = 1; i <= n; ++i) {
        const int32_t end = i < n ? toc.entries[i + 1].start : length;
        const int32_t frames = end - toc.entries[i].start;
        const int32_t minutes = frames / 4500, seconds = (frames - minutes * 4500) / 75;
        const int32_t rest = frames - minutes * 4500 - seconds * 75;
        const int64_t rounded = minutes * 60 + seconds + (rest >= 38 ? 1 : 0);
        total += rounded;
        running += rounded;
        sum += running + 1;
    }
    disc.xmcd_id_text = hex_upper(((sum - 1) % 256 + 256) % 256) + " " + hex_upper(total - 1) + " " + hex_upper(n);
}

std::string library_file_name(const DiscRecord& disc, const std::string& extension) {
    return "CD" + disc.idnum + extension;
}

std::string track_extension(int16_t track) {
    const std::string digits = std::to_string(track + 100);
    return ".T" + digits.substr(digits.size() - 2);
}

std::string track_length_text(const App& app, int16_t track) {
    if (track < 1 || track > toc_track_count(app.player.toc)) return format_mm_ss(0, 0);
    const int32_t start = app.player.toc.entries[static_cast<size_t>(track)].start;
    const int32_t end = track_end_frame(app, track);
    int16_t minutes = 0, seconds = 0, frames = 0;
    frames_to_msf(end - start, minutes, seconds, frames);
    return format_mm_ss(minutes, seconds);
}
