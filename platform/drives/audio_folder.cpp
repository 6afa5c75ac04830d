#include "platform/drives/audio_folder.hpp"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "platform/audio/audio_file.hpp"
#include "platform/audio/audio_tags.hpp"

namespace {

bool extension_is(const std::string& name, std::initializer_list<const char*> extensions) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return false;
    const char* ext = name.c_str() + dot + 1;
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ::strcasecmp(ext, e) == 0; });
}

bool is_audio_name(const std::string& name) { return is_playable_audio_name(name); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names as people order them: a run of digits by its value ("2" before "10"), the rest by
// letter in either case; names equal that way by their bytes.
bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && is_digit(a[ei])) ++ei;
            while (ej < b.size() && is_digit(b[ej])) ++ej;
            size_t zi = i, zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            const std::string_view da(a.data() + zi, ei - zi), db(b.data() + zj, ej - zj);
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = folded(a[i]), cb = folded(b[j]);
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    return a < b;
}

// The number a track-number tag starts with ("7", "07/12"), or 0 when it has none.
int tagged_track(const std::string& tag) {
    size_t at = 0;
    while (at < tag.size() && tag[at] == ' ') ++at;
    int number = 0;
    size_t digits = 0;
    for (; at < tag.size() && is_digit(tag[at]) && digits < 3; ++at, ++digits) number = number * 10 + (tag[at] - '0');
    return digits > 0 ? number : 0;
}

// Regular files of `dir` whose names pass `wanted`, in name order as people read it. Hidden
// files are left out: "._01.wav" beside "01.wav" is a Mac's resource fork.
template <typename Wanted>
std::vector<std::string> files_named(const std::string& dir, Wanted wanted) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !wanted(name)) continue;
        std::error_code type_error;
        if (!it->is_regular_file(type_error)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), natural_less);
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (auto& name : names) name = prefix + name;
    return names;
}

std::string folder_name(const std::string& dir) {
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

std::vector<std::string> audio_files_in(const std::string& dir) { return files_named(dir, is_audio_name); }

std::vector<std::string> cue_files_in(const std::string& dir) {
    return files_named(dir, [](const std::string& name) { return extension_is(name, {"cue"}); });
}

std::vector<std::vector<std::string>> folder_discs(const std::string& dir) {
    struct Numbered {
        std::string path;
        int disc = 0, track = 0;
    };
    std::vector<Numbered> files;
    for (auto& path : audio_files_in(dir)) {
        AudioTags tags;
        read_audio_tags(path, tags);
        files.push_back({std::move(path), tags.disc_number, tags.track_number});
    }
    // Files without a disc number come first, as the files of a disc of their own.
    std::stable_sort(files.begin(), files.end(), [](const Numbered& a, const Numbered& b) { return a.disc < b.disc; });
    std::vector<std::vector<std::string>> discs;
    for (size_t begin = 0; begin < files.size();) {
        size_t end = begin;
        while (end < files.size() && files[end].disc == files[begin].disc) ++end;
        std::vector<int> seen;
        bool repeats = false;
        for (size_t i = begin; i < end; ++i) {
            const int track = files[i].track;
            repeats = repeats || (track > 0 && std::find(seen.begin(), seen.end(), track) != seen.end());
            seen.push_back(track);
        }
        discs.emplace_back();
        int last_track = 0;
        for (size_t i = begin; i < end; ++i) {
            // Two discs' tracks under one number: each run of rising track numbers is a disc.
            const int track = files[i].track;
            if (repeats && track > 0 && track <= last_track && !discs.back().empty()) discs.emplace_back();
            if (track > 0) last_track = track;
            discs.back().push_back(files[i].path);
        }
        begin = end;
    }
    return discs;
}

bool folder_is_changer(const std::string& dir) {
    if (!cue_files_in(dir).empty() && audio_files_in(dir).empty()) return true;
    return folder_discs(dir).size() > 1;
}

DiscImage layout_audio_folder(const std::string& dir, size_t disc_index) {
    const std::vector<std::vector<std::string>> discs = folder_discs(dir);
    const std::vector<std::string> files = discs.empty() ? std::vector<std::string>{} : discs[disc_index % discs.size()];
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) throw CueError(folder_name(dir), 0, "no such folder");
    if (files.empty()) {
        throw CueError(folder_name(dir), 0,
                       cue_files_in(dir).empty() ? "holds no audio files (WAV, FLAC, AIFF, Ogg, Opus, MP3, WavPack, APE, M4A, TTA, WMA) and no CUE sheets"
                                                 : "holds CUE sheets but no audio files");
    }
    if (files.size() > 99) throw CueError(folder_name(dir), 0, "holds more than 99 audio files");

    struct Probed {
        std::string path;
        AudioFileInfo info;
    };
    std::vector<Probed> probed;
    bool all_tagged = true;
    for (const auto& path : files) {
        probed.push_back({path, probe_audio_file(path)});
        if (!probed.back().info.readable)
            throw CueError(file_name(path), 0, "cannot be read: " + probed.back().info.problem);
        all_tagged = all_tagged && tagged_track(probed.back().info.track_number) > 0;
    }
    // Tags say the order best, but only when every file has one; names decide otherwise.
    if (all_tagged) {
        std::stable_sort(probed.begin(), probed.end(), [](const Probed& a, const Probed& b) {
            return tagged_track(a.info.track_number) < tagged_track(b.info.track_number);
        });
    }

    DiscImage image;
    Segment lead_in;
    lead_in.frame_count = FIRST_TRACK_FRAME;
    append_segment(image, lead_in);
    int32_t disc = FIRST_TRACK_FRAME;
    std::string artist;
    bool one_artist = true;
    for (const auto& [path, info] : probed) {
        // A file without a single sample still gets a frame, so that every track has a length.
        const int32_t frames = std::max(1, info.cd_frames);
        if (frames > 999 * 4500 - disc) throw CueError(folder_name(dir), 0, "lasts longer than 999 minutes");

        ImageTrack track;
        track.number = static_cast<int>(image.tracks.size()) + 1;
        track.start = track.pregap_start = disc;
        track.title = info.title;
        track.performer = info.artist;
        image.tracks.push_back(track);
        if (image.title.empty()) image.title = info.album;
        if (image.tracks.size() == 1) artist = info.artist;
        one_artist = one_artist && info.artist == artist;

        Segment s;
        s.first_frame = disc;
        s.frame_count = frames;
        s.source = SEGMENT_FILE;
        s.path = path;
        s.file_type = FILE_WAVE;
        append_segment(image, s);
        disc += frames;
    }
    if (one_artist) image.performer = artist;
    image.lead_out = disc;
    return image;
}
