#include "library/disc_titles.hpp"

#include <algorithm>

#include "core/disc_record.hpp"
#include "library/disc_info.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
// A performer or title before they are joined and cut to the record's limit.
constexpr size_t PART_LIMIT = 4 * TITLE_LIMIT;
// Bytes a column may take before a title is measured: a letter with many marks on it.
constexpr size_t LONGEST_KEPT_CLUSTER = 64;

std::string_view trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The first source's text that is not empty, and which source gave it.
template <typename Pick>
std::string first_named(const CarriedTitles& titles, Pick pick, size_t* from = nullptr) {
    for (size_t k = 0; k < titles.sources.size(); ++k) {
        const std::string text = record_text(pick(titles.sources[k]), PART_LIMIT);
        if (!text.empty()) {
            if (from) *from = k;
            return text;
        }
    }
    return "";
}

const CarriedText* track_text(const TitleSource& source, int16_t track) {
    const size_t index = static_cast<size_t>(track - 1);
    return index < source.tracks.size() ? &source.tracks[index] : nullptr;
}
}  // namespace

std::string record_text(std::string_view utf8, size_t limit) {
    // Cut long before measuring: a 100 KB title costs no more than a short one. What is cut
    // there may end inside a cluster, which then is not kept.
    const size_t keep = std::min(utf8.size(), limit * LONGEST_KEPT_CLUSTER + 8);
    const std::string nfc = to_nfc(trimmed(utf8.substr(0, keep)));
    std::string_view kept = cut_to_columns(nfc, static_cast<int>(limit));
    if (keep < utf8.size() && kept.size() == nfc.size() && !kept.empty())
        kept.remove_suffix(kept.size() - cluster_offset(kept, cluster_count(kept) - 1));
    return std::string(trimmed(kept));
}

std::string performer_title(std::string_view performer, std::string_view title) {
    if (performer.empty()) return std::string(title);
    if (title.empty()) return std::string(performer);
    return std::string(performer) + " / " + std::string(title);
}

bool disc_untitled(const DiscRecord& disc, int16_t track_count) {
    if (disc.disc_title != default_disc_title(disc)) return false;
    const int16_t n = std::min<int16_t>(track_count, MAX_TITLE_TRACKS);
    for (int16_t t = 1; t <= n; ++t)
        if (disc.track_titles[static_cast<size_t>(t)] != default_track_title(t)) return false;
    return true;
}

bool fill_carried_titles(DiscRecord& disc, const CarriedTitles& titles, int16_t track_count) {
    bool filled = false;
    const std::string disc_performer = first_named(titles, [](const TitleSource& s) { return s.disc.performer; });
    const std::string album = first_named(titles, [](const TitleSource& s) { return s.disc.title; });
    if (!album.empty() || !disc_performer.empty()) {
        disc.disc_title = record_text(performer_title(disc_performer, album));
        filled = true;
    }
    const int16_t n = std::min<int16_t>(track_count, MAX_TITLE_TRACKS);
    for (int16_t t = 1; t <= n; ++t) {
        size_t from = 0;
        const std::string title = first_named(
            titles,
            [t](const TitleSource& s) {
                const CarriedText* text = track_text(s, t);
                return text ? text->title : std::string();
            },
            &from);
        if (title.empty()) continue;
        const CarriedText* text = track_text(titles.sources[from], t);
        const std::string performer = record_text(text->performer, PART_LIMIT);
        const std::string own = record_text(title);
        disc.track_titles[static_cast<size_t>(t)] =
            record_text(performer.empty() || performer == disc_performer ? title : performer_title(performer, title));
        // Kept apart only where splitting the joined title would cut the title itself.
        disc.title_parts[static_cast<size_t>(t)] = own.find(" / ") != std::string::npos ? own : "";
        filled = true;
    }
    disc.titles_carried = filled ? 1 : 0;
    return filled;
}

TrackNames track_names(const DiscRecord& disc, int16_t track) {
    TrackNames names;
    if (disc.disc_title != default_disc_title(disc)) {
        const size_t at = disc.disc_title.find(" / ");
        names.album = at == std::string::npos ? disc.disc_title : disc.disc_title.substr(at + 3);
        if (at != std::string::npos) names.artist = disc.disc_title.substr(0, at);
    }
    if (track < 0 || static_cast<size_t>(track) >= disc.track_titles.size()) return names;
    const std::string& title = disc.track_titles[static_cast<size_t>(track)];
    if (title == default_track_title(track)) return names;
    std::string performer;
    split_track_title(disc, track, performer, names.title);
    if (!performer.empty()) names.artist = performer;
    return names;
}

void split_track_title(const DiscRecord& disc, int16_t track, std::string& performer, std::string& title) {
    performer.clear();
    title.clear();
    if (track < 0 || static_cast<size_t>(track) >= disc.track_titles.size()) return;
    const std::string& whole = disc.track_titles[static_cast<size_t>(track)];
    const std::string& part = disc.title_parts[static_cast<size_t>(track)];
    if (!part.empty() && whole == part) {
        title = whole;
        return;
    }
    const std::string joined_tail = " / " + part;
    if (!part.empty() && whole.size() > joined_tail.size() &&
        whole.compare(whole.size() - joined_tail.size(), joined_tail.size(), joined_tail) == 0) {
        performer = whole.substr(0, whole.size() - joined_tail.size());
        title = part;
        return;
    }
    const size_t at = whole.find(" / ");
    title = at == std::string::npos ? whole : whole.substr(at + 3);
    if (at != std::string::npos) performer = whole.substr(0, at);
}
