#include "library/lyric_sources.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/lyric_store.hpp"
#include "library/file_patterns.hpp"
#include "lyrics/lrc.hpp"
#include "platform/audio/embedded_lyrics.hpp"
#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"

namespace {
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string stem_of(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string two_digits(int16_t track) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", track % 100);
    return text;
}

TrackFile track_file(const CarriedTitles& disc, int16_t track) {
    const size_t k = static_cast<size_t>(track - 1);
    return track >= 1 && k < disc.track_files.size() ? disc.track_files[k] : TrackFile{};
}

bool is_file(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The lyrics of an LRC file, or of a tag's text; false when it holds none.
bool take(std::string_view bytes, LyricStore& store, SourceLyrics& found) {
    LyricStore read;
    std::vector<std::string> problems = read_lrc(bytes, read);
    if (read.count < 1) return false;
    store = std::move(read);
    found.problems = std::move(problems);
    return true;
}

bool from_tags(const TrackFile& audio, LyricStore& store, SourceLyrics& found) {
    if (audio.path.empty() || !audio.alone) return false;
    const std::vector<TaggedLyrics> tags = read_tagged_lyrics(audio.path);
    // Timed lyrics first, in the order the fields are named; then plain ones.
    for (bool timed : {true, false}) {
        for (const TaggedLyrics& tag : tags) {
            const std::string text = tag.field == "SYLT" ? lrc_of_synced(tag.synced) : tag.text;
            LyricStore read;
            std::vector<std::string> problems = read_lrc(text, read);
            if (read.count < 1 || lyrics_timed(read) != timed) continue;
            store = std::move(read);
            found.problems = std::move(problems);
            found.source = SOURCE_TAGS;
            found.where = audio.path + " (" + tag.field + ")";
            return true;
        }
    }
    return false;
}
}  // namespace

std::vector<std::string> lrc_file_candidates(const CarriedTitles& disc, int16_t track) {
    std::vector<std::string> names;
    const TrackFile audio = track_file(disc, track);
    if (audio.path.empty()) return names;
    if (audio.alone) names.push_back(find_file(folder_of(audio.path), stem_of(audio.path) + ".lrc"));
    if (!audio.alone && !disc.sheet.empty()) {
        const std::string folder = folder_of(disc.sheet);
        names.push_back(find_file(folder, stem_of(disc.sheet) + " - " + two_digits(track) + ".lrc"));
        names.push_back(find_file(folder, two_digits(track) + ".lrc"));
    }
    return names;
}

SourceLyrics read_source_lyrics(const CarriedTitles& disc, int16_t track, LyricStore& store) {
    SourceLyrics found;
    const TrackFile audio = track_file(disc, track);
    for (const std::string& path : lrc_file_candidates(disc, track)) {
        if (!is_file(path)) continue;
        std::string bytes;
        try {
            bytes = read_file_bytes(path, LIBRARY_FILE_LIMIT);
        } catch (const TrapError& error) {
            // A file that cannot be read is no source; the next one may be.
            found.problems.push_back(error.what());
            continue;
        }
        if (!take(bytes, store, found)) continue;
        found.source = SOURCE_LRC_FILE;
        found.where = path;
        return found;
    }
    if (from_tags(audio, store, found)) return found;
    return found;
}
