#include "platform/drives/carried_titles.hpp"

#include <algorithm>
#include <map>

#include "platform/audio/audio_tags.hpp"

namespace {
std::string cut(const std::string& text) { return text.substr(0, CARRIED_TEXT_LIMIT); }

void set_track(TitleSource& source, size_t index, const CarriedText& text) {
    if (index >= CARRIED_TRACK_LIMIT) return;
    if (source.tracks.size() <= index) source.tracks.resize(index + 1);
    source.tracks[index] = CarriedText{cut(text.title), cut(text.performer)};
}

// The tracks whose INDEX 01 lies in each file, file by file.
std::map<std::string, std::vector<size_t>> tracks_by_file(const DiscImage& image) {
    std::map<std::string, std::vector<size_t>> by_file;
    for (const Segment& segment : image.segments) {
        if (segment.source != SEGMENT_FILE) continue;
        std::vector<size_t>& tracks = by_file[segment.path];
        for (size_t k = 0; k < image.tracks.size(); ++k) {
            const int32_t start = image.tracks[k].start;
            if (start >= segment.first_frame && start < segment.first_frame + segment.frame_count &&
                std::find(tracks.begin(), tracks.end(), k) == tracks.end())
                tracks.push_back(k);
        }
    }
    return by_file;
}

TitleSource tag_titles(const DiscImage& image) {
    TitleSource source;
    std::string common_artist;
    bool one_artist = true, first = true;
    for (const auto& [path, tracks] : tracks_by_file(image)) {
        AudioTags tags;
        if (!read_audio_tags(path, tags)) continue;
        if (source.disc.title.empty()) source.disc.title = cut(tags.album);
        if (source.disc.performer.empty()) source.disc.performer = cut(tags.album_artist);
        if (first) common_artist = tags.artist;
        one_artist = one_artist && tags.artist == common_artist;
        first = false;
        if (tracks.size() == 1) set_track(source, tracks[0], CarriedText{tags.title, tags.artist});
    }
    if (source.disc.performer.empty() && one_artist) source.disc.performer = cut(common_artist);
    return source;
}

// ---- Encoding: a count or length as a little-endian word, then the bytes. ------------------

void put_word(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void put_text(std::vector<uint8_t>& out, const std::string& text) {
    const std::string kept = cut(text);
    put_word(out, kept.size());
    out.insert(out.end(), kept.begin(), kept.end());
}

// A path is kept whole or not at all: a cut one would name another file.
void put_path(std::vector<uint8_t>& out, const std::string& path) {
    const std::string kept = path.size() <= CARRIED_PATH_LIMIT ? path : "";
    put_word(out, kept.size());
    out.insert(out.end(), kept.begin(), kept.end());
}

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    size_t word() {
        if (at + 2 > bytes.size()) {
            ok = false;
            return 0;
        }
        const size_t value = bytes[at] | (static_cast<size_t>(bytes[at + 1]) << 8);
        at += 2;
        return value;
    }
    uint8_t byte() {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    std::string text(size_t limit = CARRIED_TEXT_LIMIT) {
        const size_t length = word();
        if (!ok || length > limit || at + length > bytes.size()) {
            ok = false;
            return "";
        }
        std::string value(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        return value;
    }
};
// Each track's file: the one its INDEX 01 lies in.
std::vector<TrackFile> track_files(const DiscImage& image) {
    std::vector<TrackFile> files(std::min(image.tracks.size(), CARRIED_TRACK_LIMIT));
    for (const auto& [path, tracks] : tracks_by_file(image))
        for (size_t k : tracks)
            if (k < files.size() && path.size() <= CARRIED_PATH_LIMIT) files[k] = TrackFile{path, tracks.size() == 1};
    return files;
}
}  // namespace

bool titles_present(const TitleSource& source) {
    if (!source.disc.title.empty() || !source.disc.performer.empty()) return true;
    return std::any_of(source.tracks.begin(), source.tracks.end(),
                       [](const CarriedText& t) { return !t.title.empty(); });
}

CarriedTitles carried_titles_of(const DiscImage& image, const std::string& sheet) {
    CarriedTitles titles;
    if (sheet.size() <= CARRIED_PATH_LIMIT) titles.sheet = sheet;
    titles.track_files = track_files(image);
    if (!sheet.empty()) {
        TitleSource& sheet = titles.sources[TITLES_FROM_SHEET];
        sheet.disc = CarriedText{cut(image.title), cut(image.performer)};
        for (size_t k = 0; k < image.tracks.size(); ++k)
            set_track(sheet, k, CarriedText{image.tracks[k].title, image.tracks[k].performer});
        for (const auto& [key, value] : image.remarks)
            if (key == "DISCID") titles.sheet_disc_id = cut(value);
    }
    titles.sources[TITLES_FROM_TAGS] = tag_titles(image);
    return titles;
}

std::vector<uint8_t> encode_carried_titles(const CarriedTitles& titles) {
    std::vector<uint8_t> out;
    put_text(out, titles.sheet_disc_id);
    put_path(out, titles.sheet);
    const size_t files = std::min(titles.track_files.size(), CARRIED_TRACK_LIMIT);
    put_word(out, files);
    for (size_t k = 0; k < files; ++k) {
        put_path(out, titles.track_files[k].path);
        out.push_back(titles.track_files[k].alone ? 1 : 0);
    }
    for (const TitleSource& source : titles.sources) {
        put_text(out, source.disc.title);
        put_text(out, source.disc.performer);
        const size_t count = std::min(source.tracks.size(), CARRIED_TRACK_LIMIT);
        put_word(out, count);
        for (size_t k = 0; k < count; ++k) {
            put_text(out, source.tracks[k].title);
            put_text(out, source.tracks[k].performer);
        }
    }
    return out;
}

bool decode_carried_titles(const std::vector<uint8_t>& payload, CarriedTitles& titles) {
    Reader in{payload};
    CarriedTitles read;
    read.sheet_disc_id = in.text();
    read.sheet = in.text(CARRIED_PATH_LIMIT);
    const size_t files = in.word();
    if (!in.ok || files > CARRIED_TRACK_LIMIT) return false;
    read.track_files.resize(files);
    for (TrackFile& file : read.track_files) {
        file.path = in.text(CARRIED_PATH_LIMIT);
        file.alone = in.byte() != 0;
    }
    for (TitleSource& source : read.sources) {
        source.disc.title = in.text();
        source.disc.performer = in.text();
        const size_t count = in.word();
        if (!in.ok || count > CARRIED_TRACK_LIMIT) return false;
        source.tracks.resize(count);
        for (CarriedText& track : source.tracks) {
            track.title = in.text();
            track.performer = in.text();
        }
    }
    if (!in.ok || in.at != payload.size()) return false;
    titles = std::move(read);
    return true;
}
