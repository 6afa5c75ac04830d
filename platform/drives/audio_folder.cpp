#include "platform/drives/audio_folder.hpp"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "platform/audio/audio_file.hpp"

namespace {

bool extension_is(const std::string& name, std::initializer_list<const char*> extensions) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return false;
    const char* ext = name.c_str() + dot + 1;
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ::strcasecmp(ext, e) == 0; });
}

bool is_audio_name(const std::string& name) { return extension_is(name, {"wav", "flac", "aiff", "aif", "ogg", "oga"}); }

// Regular files of `dir` whose names pass `wanted`, in name order (letters of either case
// together). Hidden files are left out: "._01.wav" beside "01.wav" is a Mac's resource fork.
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
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = ::strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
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

bool folder_is_changer(const std::string& dir) { return !cue_files_in(dir).empty() && audio_files_in(dir).empty(); }

DiscImage layout_audio_folder(const std::string& dir) {
    const std::vector<std::string> files = audio_files_in(dir);
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) throw CueError(folder_name(dir), 0, "no such folder");
    if (files.empty()) {
        throw CueError(folder_name(dir), 0,
                       cue_files_in(dir).empty() ? "holds no audio files (WAV, FLAC, AIFF, Ogg) and no CUE sheets"
                                                 : "holds CUE sheets but no audio files");
    }
    if (files.size() > 99) throw CueError(folder_name(dir), 0, "holds more than 99 audio files");

    DiscImage image;
    Segment lead_in;
    lead_in.frame_count = FIRST_TRACK_FRAME;
    append_segment(image, lead_in);
    int32_t disc = FIRST_TRACK_FRAME;
    std::string artist;
    bool one_artist = true;
    for (const auto& path : files) {
        const AudioFileInfo info = probe_audio_file(path);
        if (!info.readable) throw CueError(file_name(path), 0, "cannot be read: " + info.problem);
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
