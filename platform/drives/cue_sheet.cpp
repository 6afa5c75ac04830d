#include "platform/drives/cue_sheet.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/audio/audio_file.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/text_encoding.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"

CueError::CueError(const std::string& file_name, int line_number, const std::string& why)
    : std::runtime_error(file_name + (line_number > 0 ? ":" + std::to_string(line_number) : std::string()) + ": " +
                         why),
      file(file_name),
      line(line_number),
      reason(why) {}

const Segment* segment_at(const DiscImage& image, int32_t frame) {
    const auto& list = image.segments;
    auto after = std::upper_bound(list.begin(), list.end(), frame,
                                  [](int32_t f, const Segment& s) { return f < s.first_frame; });
    if (after == list.begin()) return nullptr;
    const Segment& s = *std::prev(after);
    return frame - s.first_frame < s.frame_count ? &s : nullptr;
}

void append_segment(DiscImage& image, const Segment& segment) {
    if (segment.frame_count <= 0) return;
    if (!image.segments.empty()) {
        Segment& last = image.segments.back();
        const bool adjacent = last.first_frame + last.frame_count == segment.first_frame;
        bool continues = adjacent && last.source == segment.source;
        if (continues && segment.source == SEGMENT_FILE) {
            continues = last.path == segment.path && last.file_type == segment.file_type &&
                        last.sector_bytes == segment.sector_bytes &&
                        last.file_frame + last.frame_count == segment.file_frame &&
                        (segment.file_type == FILE_WAVE ||
                         last.file_byte + int64_t{last.frame_count} * last.sector_bytes == segment.file_byte);
        }
        if (continues) {
            last.frame_count += segment.frame_count;
            return;
        }
    }
    image.segments.push_back(segment);
}

namespace {

bool is_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        if (b >= 0xC2 && b < 0xE0) {
            more = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            more = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            more = 3;
        } else if (b >= 0x80) {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string two_digits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string msf_text(int32_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", frames / 4500, frames / 75 % 60, frames % 75);
    return text;
}

bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Beyond any disc; keeps the frame arithmetic far from overflow.
constexpr int32_t MAX_DISC_FRAMES = 999 * 4500;
constexpr size_t MAX_SHEET_BYTES = 1 << 20;

struct TrackMode {
    const char* name;
    bool audio;
    int32_t sector_bytes;
};
constexpr TrackMode TRACK_MODES[] = {
    {"AUDIO", true, 2352},       {"CDG", true, 2448},         {"MODE1/2048", false, 2048}, {"MODE1/2352", false, 2352},
    {"MODE2/2048", false, 2048}, {"MODE2/2324", false, 2324}, {"MODE2/2336", false, 2336}, {"MODE2/2352", false, 2352},
    {"CDI/2336", false, 2336},   {"CDI/2352", false, 2352},
};

// CD-TEXT and housekeeping lines of other tools, which say nothing about where the audio is.
constexpr const char* IGNORED_KEYWORDS[] = {"CDTEXTFILE", "ARRANGER",  "COMPOSER",  "MESSAGE",  "DISC_ID",
                                            "UPC_EAN",    "SIZE_INFO", "TOC_INFO1", "TOC_INFO2"};

struct TrackParse {
    int line = 0;
    int32_t sector_bytes = SECTOR_BYTES;
    int32_t pregap = 0;    // silence inserted before the track's first index
    int32_t postgap = 0;   // silence after its last frame
    int last_index = -1;   // highest INDEX number given so far
    int32_t index0_disc = 0;  // Red Book frame of its INDEX 00, when it has one
    bool no_file = false;  // its frames are in a file the rip does not have
};

struct SheetFile {
    bool present = false;
    bool missing = false;  // named by the sheet, but not there: only data tracks may lie in it
    int line = 0;          // of its FILE line
    std::string path;
    std::string name;  // as the sheet writes it
    FileType type = FILE_WAVE;
    int32_t frames = 0;    // decoded files: the whole length
    int64_t bytes = 0;     // raw files: the size
    int32_t position = 0;  // frames of the file laid on the disc so far
    int64_t byte_position = 0;
    int data_track = -1;  // the last data track the file held, or -1
    bool has_tracks = false;  // a track has started in it
};

struct CueParser {
    std::string sheet;   // the sheet's file name, for messages
    std::string folder;  // "" or ending in "/"
    int line = 0;
    DiscImage image;
    std::vector<TrackParse> parse;  // beside image.tracks
    SheetFile file;
    int sounding = -1;  // the track the file's frames belong to, from its first INDEX on
    int32_t disc = FIRST_TRACK_FRAME;
    std::string code_page = CODE_PAGE_FALLBACK;  // what its text is in where it is not UTF-8

    [[noreturn]] void fail(const std::string& why) const { throw CueError(sheet, line, why); }
};

std::string track_name(const CueParser& p, int t) { return "TRACK " + two_digits(p.image.tracks[t].number); }

// The track whose frames the file gives next: the one sounding, else the one declared last. The
// pregap of an audio track that follows a data track in the same file is recorded as data, so it
// is measured and played as that data track's sectors (an .iso of 2048-byte sectors holds it so).
int region_track(const CueParser& p) {
    const int t = p.sounding >= 0 ? p.sounding : static_cast<int>(p.parse.size()) - 1;
    if (t >= 0 && p.file.data_track >= 0 && p.image.tracks[t].is_audio && p.parse[t].last_index == 0)
        return p.file.data_track;
    return t;
}
bool region_audio(const CueParser& p) {
    const int t = region_track(p);
    return t < 0 || p.image.tracks[t].is_audio;
}
int32_t region_sector_bytes(const CueParser& p) {
    const int t = region_track(p);
    return t < 0 ? SECTOR_BYTES : p.parse[t].sector_bytes;
}

int32_t file_end(const CueParser& p) {
    const SheetFile& f = p.file;
    // A missing file is as long as the sheet's indexes say, and not a frame longer.
    if (f.missing) return f.position;
    if (f.type == FILE_WAVE) return f.frames;
    const int64_t left = std::max<int64_t>(0, f.bytes - f.byte_position);
    const int32_t size = region_sector_bytes(p);
    return static_cast<int32_t>(std::min<int64_t>(f.position + (left + size - 1) / size, MAX_DISC_FRAMES + 1));
}

void grow_disc(CueParser& p, int32_t frames) {
    if (frames > MAX_DISC_FRAMES - p.disc) p.fail("the disc would last longer than 999 minutes");
    p.disc += frames;
}

void lay_silence(CueParser& p, int32_t frames) {
    if (frames <= 0) return;
    Segment s;
    s.first_frame = p.disc;
    s.frame_count = frames;
    grow_disc(p, frames);
    append_segment(p.image, s);
}

// Lays the file's frames up to `to` on the disc, as the region's track: audio, or the silence of a data track.
void lay_file(CueParser& p, int32_t to) {
    SheetFile& f = p.file;
    const int32_t count = to - f.position;
    if (count <= 0) return;
    Segment s;
    s.first_frame = p.disc;
    s.frame_count = count;
    if (f.missing && region_audio(p)) {
        throw CueError(p.sheet, f.line, "audio file \"" + f.name + "\" not found");
    }
    if (region_audio(p)) {
        s.source = SEGMENT_FILE;
        s.path = f.path;
        s.file_type = f.type;
        s.file_frame = f.position;
        s.file_byte = f.byte_position;
        s.sector_bytes = f.type == FILE_WAVE ? SECTOR_BYTES : region_sector_bytes(p);
    }
    grow_disc(p, count);
    append_segment(p.image, s);
    f.byte_position += int64_t{count} * region_sector_bytes(p);
    f.position = to;
}

void finish_file(CueParser& p) {
    if (p.file.present) lay_file(p, file_end(p));
}

int32_t parse_msf(const CueParser& p, const std::string& text) {
    const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
    const std::string bad = "bad time \"" + text + "\": want mm:ss:ff (ss below 60, ff below 75)";
    if (b == std::string::npos) p.fail(bad);
    const std::string mm = text.substr(0, a), ss = text.substr(a + 1, b - a - 1), ff = text.substr(b + 1);
    if (!all_digits(mm) || !all_digits(ss) || !all_digits(ff) || mm.size() > 3 || ss.size() > 2 || ff.size() > 2) {
        p.fail(bad);
    }
    const int32_t minutes = std::stoi(mm), seconds = std::stoi(ss), frames = std::stoi(ff);
    if (seconds >= 60 || frames >= 75) p.fail(bad);
    return minutes * 4500 + seconds * 75 + frames;
}

// A text argument: the quoted string, or the rest of the line as written.
// A text of the sheet as UTF-8: kept when it is UTF-8, else read in the sheet's code page.
std::string sheet_value(const CueParser& p, const std::string& text) {
    return is_utf8(text) ? text : code_page_to_utf8(text, p.code_page);
}

std::string text_value(const std::string& rest) {
    if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return rest;
}

std::vector<std::string> words_of(const std::string& rest) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < rest.size()) {
        if (is_space(rest[i])) {
            ++i;
        } else if (rest[i] == '"') {
            const size_t close = rest.find('"', i + 1);
            const size_t end = close == std::string::npos ? rest.size() : close;
            words.push_back(rest.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < rest.size() && !is_space(rest[end])) ++end;
            words.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string locate(const std::string& folder, const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string found = find_file(name[0] == '/' ? dir : folder + dir, base);
    return exists(found) ? found : std::string();
}

// The file a FILE line names: beside the sheet, any case; also the names Windows tools write
// (backslashes, a drive letter, the sheet's own code page).
std::string resolve_file(const CueParser& p, const std::string& name) {
    std::vector<std::string> tries{name};
    for (const std::string& utf8 : {sheet_value(p, name), sheet_text_to_utf8(name)})
        if (utf8 != name && std::find(tries.begin(), tries.end(), utf8) == tries.end()) tries.push_back(utf8);
    for (size_t i = 0, n = tries.size(); i < n; ++i) {
        std::string forward = tries[i];
        std::replace(forward.begin(), forward.end(), '\\', '/');
        if (forward != tries[i]) tries.push_back(forward);
        const size_t cut = forward.find_last_of('/');
        if (cut != std::string::npos && cut + 1 < forward.size()) tries.push_back(forward.substr(cut + 1));
    }
    for (const auto& candidate : tries) {
        if (candidate.empty()) continue;
        std::string found = locate(p.folder, candidate);
        if (!found.empty()) return found;
    }
    return "";
}

std::string stem_of(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Rippers write the sheet before the encoder renames its files, so "x.wav" is named and "x.flac"
// is there: the one audio file beside the named one with the same stem, in any case. Two are
// a fault that names both.
std::string resolve_renamed_file(const CueParser& p, const std::string& name) {
    std::string forward = sheet_text_to_utf8(name);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const size_t cut = forward.find_last_of('/');
    const std::string base = cut == std::string::npos ? forward : forward.substr(cut + 1);
    std::vector<std::string> folders{p.folder};
    if (cut != std::string::npos) {
        const std::string dir = forward.substr(0, cut + 1);
        folders.insert(folders.begin(), dir[0] == '/' ? dir : p.folder + dir);
    }
    const std::string stem = upper(stem_of(base));
    for (const auto& folder : folders) {
        std::vector<std::string> found;
        std::error_code error;
        const std::string where = folder.empty() ? "." : folder;
        for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
            const std::string entry = it->path().filename().string();
            std::error_code type_error;
            if (entry.empty() || entry[0] == '.' || upper(stem_of(entry)) != stem || !is_playable_audio_name(entry) ||
                !it->is_regular_file(type_error)) {
                continue;
            }
            found.push_back(entry);
        }
        std::sort(found.begin(), found.end());
        if (found.size() > 1) {
            p.fail("audio file \"" + name + "\" not found, and both \"" + found[0] + "\" and \"" + found[1] +
                   "\" could be it");
        }
        if (found.size() == 1) return folder + found[0];
    }
    return "";
}

bool has_extension(const std::string& name, std::initializer_list<const char*> extensions) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string ext = upper(name.substr(dot + 1));
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

void settle_data_track(CueParser& p);

void on_file(CueParser& p, const std::string& rest) {
    std::string name, type;
    if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        const auto after = close == std::string::npos ? std::vector<std::string>{} : words_of(rest.substr(close + 1));
        if (!after.empty()) type = after[0];
    } else {
        const size_t cut = rest.find_last_of(" \t");
        name = trim(cut == std::string::npos ? rest : rest.substr(0, cut));
        if (cut != std::string::npos) type = rest.substr(cut + 1);
    }
    if (name.empty()) p.fail("FILE names no file");
    type = upper(type);
    settle_data_track(p);

    SheetFile next;
    next.present = true;
    next.name = name;
    if (type == "BINARY" || (type.empty() && has_extension(name, {"BIN", "IMG", "RAW"}))) {
        next.type = FILE_BINARY;
    } else if (type == "MOTOROLA") {
        next.type = FILE_MOTOROLA;
    } else {
        next.type = FILE_WAVE;  // WAVE, AIFF, FLAC, MP3...: known by their content
    }
    next.line = p.line;
    next.path = resolve_file(p, name);
    if (next.path.empty() && next.type == FILE_WAVE) next.path = resolve_renamed_file(p, name);
    if (next.path.empty() && next.type == FILE_WAVE) p.fail("audio file \"" + name + "\" not found");
    if (next.path.empty()) {
        // Rips of enhanced and mixed-mode discs keep the audio and leave the data file out (or
        // name a placeholder): only audio frames laid from it make it a fault.
        finish_file(p);
        next.missing = true;
        p.file = next;
        return;
    }

    // Only a plain file: a pipe or a device named here would hold the drive up for ever.
    struct stat st {};
    if (::stat(next.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) p.fail("\"" + name + "\" is not a file");
    if (next.type == FILE_WAVE) {
        const AudioFileInfo info = probe_audio_file(next.path);
        if (!info.readable) p.fail("\"" + name + "\" cannot be read: " + info.problem);
        next.frames = std::min(info.cd_frames, MAX_DISC_FRAMES);
    } else {
        std::string problem;
        const int fd = open_regular_file(next.path, problem);
        if (fd < 0) p.fail("\"" + name + "\" cannot be read: " + unnamed_problem(next.path, problem));
        ::close(fd);
        next.bytes = st.st_size;
    }
    finish_file(p);
    p.file = next;
}

void on_track(CueParser& p, const std::vector<std::string>& args) {
    if (!p.file.present) p.fail("TRACK before any FILE");
    if (args.size() < 2) p.fail("TRACK needs a number and a type (TRACK 01 AUDIO)");
    if (!all_digits(args[0]) || args[0].size() > 3 || std::stoi(args[0]) < 1 || std::stoi(args[0]) > 99) {
        p.fail("track number \"" + args[0] + "\" is not 1 to 99");
    }
    const int number = std::stoi(args[0]);
    settle_data_track(p);
    if (!p.image.tracks.empty()) {
        const int last = static_cast<int>(p.image.tracks.size()) - 1;
        if (p.parse[last].last_index < 1) {
            throw CueError(p.sheet, p.parse[last].line, track_name(p, last) + " has no INDEX 01");
        }
        if (number != p.image.tracks[last].number + 1) {
            p.fail("TRACK " + two_digits(number) + " follows " + track_name(p, last) +
                   ": tracks must be numbered one after another");
        }
    }
    const std::string mode = upper(args[1]);
    // Rippers that did not read a data track write a placeholder for its mode ("MODE1/xxxx",
    // "x"): whatever is not audio is data, of raw 2352-byte sectors unless its mode is a known one.
    TrackMode found{"", false, SECTOR_BYTES};
    for (const auto& m : TRACK_MODES) {
        if (mode == m.name) found = m;
    }

    ImageTrack track;
    track.number = number;
    track.is_audio = found.audio;
    track.control = found.audio ? 0 : CONTROL_DATA;
    TrackParse parse;
    parse.line = p.line;
    parse.sector_bytes = found.sector_bytes;
    p.image.tracks.push_back(track);
    p.parse.push_back(parse);
}

void on_index(CueParser& p, const std::vector<std::string>& args) {
    if (p.image.tracks.empty()) p.fail("INDEX outside a TRACK");
    if (args.size() < 2) p.fail("INDEX needs a number and a time (INDEX 01 00:00:00)");
    if (!all_digits(args[0]) || args[0].size() > 2) p.fail("index number \"" + args[0] + "\" is not 0 to 99");
    const int number = std::stoi(args[0]);
    int32_t at = parse_msf(p, args[1]);
    const int t = static_cast<int>(p.image.tracks.size()) - 1;
    TrackParse& tp = p.parse[t];
    const std::string index = "INDEX " + two_digits(number);
    if (number <= tp.last_index) p.fail(index + " after INDEX " + two_digits(tp.last_index));
    if (number >= 2 && tp.last_index < 1) p.fail(index + " before INDEX 01");
    if (at < p.file.position) {
        p.fail(index + " at " + args[1] + " lies before the previous index in \"" + p.file.name + "\" (" +
               msf_text(p.file.position) + ")");
    }
    ImageTrack& track = p.image.tracks[t];
    if (p.file.missing) {
        // The sheet's indexes are all there is to measure a missing file by; an audio track
        // that starts in it has lost its audio.
        if (track.is_audio && number >= 1) throw CueError(p.sheet, p.file.line, "audio file \"" + p.file.name + "\" not found");
        if (!track.is_audio) tp.no_file = true;
    } else if (at > file_end(p) && !track.is_audio) {
        // A data track the rip did not keep may be placed past the end of the audio.
        at = file_end(p);
    } else if (at > file_end(p)) {
        p.fail(index + " at " + args[1] + " lies past the end of \"" + p.file.name + "\" (" + msf_text(file_end(p)) +
               ")");
    }
    if (tp.last_index < 0) {
        // The previous track ends here: its postgap, then this track's pregap.
        lay_file(p, at);
        if (p.sounding >= 0) lay_silence(p, p.parse[p.sounding].postgap);
        track.pregap_start = p.disc;
        lay_silence(p, tp.pregap);
        p.sounding = t;
        if (!track.is_audio) p.file.data_track = t;
    }
    lay_file(p, at);
    p.file.has_tracks = true;
    if (number == 0) tp.index0_disc = p.disc;
    if (number == 1) {
        track.start = p.disc;
        // A data track the rip did not keep keeps its place, even when nothing says how long it was.
        const bool placeholder = t > 0 && !p.image.tracks[t - 1].is_audio && p.parse[t - 1].no_file;
        if (t > 0 && track.start <= p.image.tracks[t - 1].start && !placeholder) {
            p.fail(index + " leaves " + track_name(p, t - 1) + " without a single frame");
        }
    }
    tp.last_index = number;
}

// Rippers write a data track they did not read with only INDEX 00, or with no INDEX line at
// all: it starts at its INDEX 00, else where its file starts (or, after another track in the
// same file, where that file ends), and runs as far as its file.
void settle_data_track(CueParser& p) {
    if (p.image.tracks.empty()) return;
    const int t = static_cast<int>(p.image.tracks.size()) - 1;
    TrackParse& tp = p.parse[t];
    if (p.image.tracks[t].is_audio || tp.last_index >= 1) return;
    if (tp.last_index == 0) {
        p.image.tracks[t].start = tp.index0_disc;
        tp.last_index = 1;
        return;
    }
    const int32_t at = p.file.has_tracks ? file_end(p) : p.file.position;
    on_index(p, {"01", msf_text(at)});
}

void on_flags(CueParser& p, const std::vector<std::string>& args) {
    if (p.image.tracks.empty()) p.fail("FLAGS outside a TRACK");
    ImageTrack& track = p.image.tracks.back();
    track.control = track.is_audio ? 0 : CONTROL_DATA;
    for (const auto& word : args) {
        const std::string flag = upper(word);
        if (flag == "DCP") track.control |= CONTROL_COPY_PERMITTED;
        if (flag == "4CH") track.control |= CONTROL_FOUR_CHANNEL;
        if (flag == "PRE") track.control |= CONTROL_PRE_EMPHASIS;
    }
}

void on_line(CueParser& p, const std::string& text) {
    const std::string line = trim(text);
    if (line.empty()) return;
    size_t cut = 0;
    while (cut < line.size() && !is_space(line[cut])) ++cut;
    const std::string keyword = upper(line.substr(0, cut));
    const std::string rest = trim(line.substr(cut));
    const std::vector<std::string> args = words_of(rest);
    const bool in_track = !p.image.tracks.empty();

    if (keyword == "REM") {
        if (in_track || args.empty()) return;
        size_t key_end = 0;
        while (key_end < rest.size() && !is_space(rest[key_end])) ++key_end;
        p.image.remarks.emplace_back(upper(rest.substr(0, key_end)),
                                     sheet_value(p, text_value(trim(rest.substr(key_end)))));
    } else if (keyword == "FILE") {
        on_file(p, rest);
    } else if (keyword == "TRACK") {
        on_track(p, args);
    } else if (keyword == "INDEX") {
        on_index(p, args);
    } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
        if (!in_track) p.fail(keyword + " outside a TRACK");
        if (args.empty()) p.fail(keyword + " needs a time (mm:ss:ff)");
        TrackParse& tp = p.parse.back();
        if (keyword == "PREGAP") {
            if (tp.last_index >= 0) p.fail("PREGAP after the track's INDEX lines");
            tp.pregap = parse_msf(p, args[0]);
        } else {
            tp.postgap = parse_msf(p, args[0]);
        }
    } else if (keyword == "FLAGS") {
        on_flags(p, args);
    } else if (keyword == "ISRC") {
        if (!in_track) p.fail("ISRC outside a TRACK");
        p.image.tracks.back().isrc = text_value(rest);
    } else if (keyword == "CATALOG") {
        p.image.catalog = text_value(rest);
    } else if (keyword == "TITLE" || keyword == "PERFORMER" || keyword == "SONGWRITER") {
        const std::string value = sheet_value(p, text_value(rest));
        if (in_track) {
            ImageTrack& track = p.image.tracks.back();
            (keyword == "TITLE" ? track.title : keyword == "PERFORMER" ? track.performer : track.songwriter) = value;
        } else {
            (keyword == "TITLE"       ? p.image.title
             : keyword == "PERFORMER" ? p.image.performer
                                      : p.image.songwriter) = value;
        }
    } else if (std::none_of(std::begin(IGNORED_KEYWORDS), std::end(IGNORED_KEYWORDS),
                            [&](const char* k) { return keyword == k; })) {
        p.fail("unknown keyword \"" + line.substr(0, cut) + "\"");
    }
}

// A data track at the end whose sectors the rip does not hold (no INDEX 01, or its file left out)
// is left off the disc, as the ripper that wrote the sheet left it off the rip: the disc ends
// where its gap began.
void leave_off_trailing_data(CueParser& p) {
    while (!p.image.tracks.empty()) {
        const ImageTrack& track = p.image.tracks.back();
        const TrackParse& tp = p.parse.back();
        if (track.is_audio || (tp.last_index >= 1 && !tp.no_file)) break;
        const int32_t end = tp.last_index >= 0 ? track.pregap_start : p.image.lead_out;
        p.image.lead_out = std::min(p.image.lead_out, end);
        p.image.tracks.pop_back();
        p.parse.pop_back();
    }
    auto& segments = p.image.segments;
    while (!segments.empty() && segments.back().first_frame >= p.image.lead_out) segments.pop_back();
    if (!segments.empty()) {
        Segment& s = segments.back();
        s.frame_count = std::min(s.frame_count, p.image.lead_out - s.first_frame);
    }
}

// The disc plays, but the drive says which data file the rip lacks.
void note_missing_data(CueParser& p) {
    for (size_t t = 0; t < p.image.tracks.size(); ++t) {
        if (!p.parse[t].no_file) continue;
        p.image.problem = p.sheet + ":" + std::to_string(p.parse[t].line) + ": the data file of " +
                          track_name(p, static_cast<int>(t)) + " is missing; its place is silent";
        return;
    }
}

std::vector<std::string> sheet_lines(const std::string& bytes_read) {
    std::string bytes = bytes_read;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes = utf16_to_utf8(bytes, false);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        bytes = utf16_to_utf8(bytes, true);
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    // DOS editors end a text file with Ctrl-Z.
    const size_t last_text = bytes.find_last_not_of("\x1A\r\n \t");
    const size_t end_mark = bytes.find('\x1A', last_text == std::string::npos ? 0 : last_text + 1);
    if (end_mark != std::string::npos) bytes.erase(end_mark);
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// The code page of the lines that are not UTF-8, judged on them together: one title is often
// too short to tell Shift-JIS from Windows-1252, a whole sheet of them is not.
std::string code_page_of(const std::vector<std::string>& lines) {
    std::string foreign;
    for (const std::string& line : lines)
        if (!is_utf8(line)) foreign += line + "\n";
    return foreign.empty() ? CODE_PAGE_FALLBACK : detect_code_page(foreign);
}

}  // namespace

std::string sheet_text_to_utf8(const std::string& text) {
    return is_utf8(text) ? text : windows_1252_to_utf8(text);
}

DiscImage parse_cue_sheet(const std::string& path) {
    std::string bytes, problem;
    if (!read_file_bytes(path, MAX_SHEET_BYTES, bytes, problem)) {
        // The message names the sheet once, as every fault of a sheet does.
        const std::string prefix = path + ": ";
        if (problem.rfind(prefix, 0) == 0) problem.erase(0, prefix.size());
        throw CueError(base_name(path), 0, "cannot be read: " + problem);
    }
    return parse_cue_text(bytes, path);
}

DiscImage parse_cue_text(const std::string& bytes, const std::string& path) {
    CueParser p;
    p.sheet = base_name(path);
    const size_t slash = path.find_last_of('/');
    p.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);

    Segment lead_in;
    lead_in.frame_count = FIRST_TRACK_FRAME;
    append_segment(p.image, lead_in);

    const std::vector<std::string> lines = sheet_lines(bytes);
    p.code_page = code_page_of(lines);
    for (const auto& line : lines) {
        ++p.line;
        on_line(p, line);
    }
    p.line = std::max<int>(1, static_cast<int>(lines.size()));
    if (p.image.tracks.empty()) p.fail("the sheet lists no TRACK");
    finish_file(p);
    if (p.sounding >= 0) lay_silence(p, p.parse[p.sounding].postgap);
    p.image.lead_out = p.disc;
    leave_off_trailing_data(p);
    const int last = static_cast<int>(p.image.tracks.size()) - 1;
    if (last < 0) p.fail("the sheet lists no audio track");
    if (p.parse[last].last_index < 1)
        throw CueError(p.sheet, p.parse[last].line, track_name(p, last) + " has no INDEX 01");
    note_missing_data(p);
    if (p.image.lead_out <= p.image.tracks[last].start) {
        throw CueError(p.sheet, p.parse[last].line,
                       track_name(p, last) + " has no frames: its INDEX 01 is at the end of the disc");
    }
    return p.image;
}
