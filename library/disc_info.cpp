#include "library/disc_info.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cdrom/disc.hpp"
#include "config/settings.hpp"
#include "core/app.hpp"
#include "core/disc_record.hpp"
#include "core/playlist.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_ids.hpp"
#include "library/disc_titles.hpp"
#include "library/library_text.hpp"
#include "library/playlist_edit.hpp"
#include "platform/system/files.hpp"
#include "tui/text.hpp"

namespace {
constexpr const char* INFO_EXTENSION = ".CD";
constexpr const char* ALBUM_EXTENSION = ".ALB";
constexpr const char* SONG_HEADING = "@SONG: ";
// A track's title kept apart from its performer: ";TITLE nn: " and the title.
constexpr const char* TITLE_PART_MARK = ";TITLE ";
constexpr int16_t TITLE_SLOTS = 100;

int16_t title_tracks(int16_t track_count) { return std::clamp<int16_t>(track_count, 0, TITLE_SLOTS); }

// Whatever is there is read: a folder or a pipe in the file's place is reported, not passed over.
bool is_file(const std::string& path) { return path_present(path); }

// The library file of this disc with `extension`, however its name is cased on disk.
std::string find_library_file(const DiscRecord& disc, const std::string& extension, const std::string& data_path) {
    return find_file(data_path, library_file_name(disc, extension));
}

// A number as the old interpreter read it: blanks anywhere are ignored.
double value_ignoring_blanks(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits += c;
    return numeric_value(digits);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) { return to_upper(a) == to_upper(b); }
}  // namespace

std::string default_track_title(int16_t track) { return "Track " + std::to_string(track); }

std::string default_disc_title(const DiscRecord& disc) { return library_file_name(disc, INFO_EXTENSION); }

void parse_playlist_line(PlayList& list, const std::string& line, int16_t track_count, int16_t current_track,
                         bool switch_on) {
    const std::string padded = line + "   ";
    int16_t accepted = 0;
    for (size_t at = 0; at < line.size() && accepted < MAX_PLAYLIST_STEPS; at += 3) {
        const int64_t value = round_half_even(value_ignoring_blanks(std::string_view(padded).substr(at, 3)));
        if (value < 0 || value > track_count) continue;
        list.steps[static_cast<size_t>(++accepted)] = static_cast<int16_t>(value);
    }
    list.step_count = accepted;
    list.jumbled = false;
    bool in_disc_order = true;
    for (int16_t i = 1; i <= accepted; ++i)
        if (list.steps[static_cast<size_t>(i)] != i) in_disc_order = false;
    if (in_disc_order) {
        list.step_count = 0;
        list.marker = 1;
    } else if (switch_on) {
        list.programmed = true;
    }
    // Counted either way, so the uses always describe the steps held.
    recount_uses(list, current_track);
}

std::string playlist_line(const PlayList& list) {
    std::string line;
    const int16_t count = std::clamp<int16_t>(list.step_count, 0, MAX_PLAYLIST_STEPS);
    for (int16_t i = 1; i <= count; ++i) line += format_template("###", list.steps[static_cast<size_t>(i)]);
    return line;
}

namespace {
// An empty disc title is no title: the file keeps the default one, as an untitled disc shows it.
std::vector<std::string> info_file_lines(const DiscRecord& disc, const PlayList& list, int16_t track_count) {
    std::vector<std::string> lines{disc.disc_title.empty() ? default_disc_title(disc) : disc.disc_title};
    for (int16_t track = 1; track <= title_tracks(track_count); ++track)
        lines.push_back(disc.track_titles[static_cast<size_t>(track)]);
    lines.push_back(playlist_line(list));
    // After the PlayList, where readers that know nothing of them stop: the titles that hold
    // " / " themselves, so that they are not read as "Performer / Title".
    for (int16_t track = 1; track <= title_tracks(track_count); ++track) {
        std::string performer, title;
        split_track_title(disc, track, performer, title);
        if (!disc.title_parts[static_cast<size_t>(track)].empty() && title == disc.title_parts[static_cast<size_t>(track)])
            lines.push_back(TITLE_PART_MARK + format_template("##", track) + ": " + title);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

void read_info_lines(DiscRecord& disc, PlayList& list, int16_t track_count, int16_t current_track,
                     const std::string& data_path, const SettingsTable& settings);
}  // namespace

void read_disc_info_file(DiscRecord& disc, PlayList& list, int16_t track_count, int16_t current_track,
                         const std::string& data_path, const SettingsTable& settings) {
    if (disc.idnum.empty()) return;
    read_info_lines(disc, list, track_count, current_track, data_path, settings);
    disc.info_as_read = joined(info_file_lines(disc, list, track_count));
}

namespace {
void read_info_lines(DiscRecord& disc, PlayList& list, int16_t track_count, int16_t current_track,
                     const std::string& data_path, const SettingsTable& settings) {
    if (disc.idnum.empty()) return;
    for (int16_t track = 1; track <= MAX_TITLE_TRACKS; ++track)
        disc.track_titles[static_cast<size_t>(track)] = default_track_title(track);
    disc.title_parts.fill("");
    disc.disc_title = default_disc_title(disc);
    disc.edit_request = 0;
    const std::string path = find_library_file(disc, INFO_EXTENSION, data_path);
    if (!is_file(path)) {
        disc.info_file_exists = 0;
        if (setting(settings, SET_EDIT) == 1) disc.edit_request = 1;
        // A new disc plays in disc order, not with the steps of the disc before it.
        fill_all_tracks(list, track_count, current_track);
        return;
    }
    disc.info_file_exists = 1;
    const std::vector<std::string> lines = read_library_text(path);
    // An empty file keeps the default title rather than failing the identification.
    if (!lines.empty()) disc.disc_title = lines[0];
    const int16_t wanted = std::min<int16_t>(MAX_TITLE_TRACKS, track_count);
    int16_t read = 0;
    while (read < wanted && static_cast<size_t>(read) + 1 < lines.size()) {
        ++read;
        disc.track_titles[static_cast<size_t>(read)] = lines[static_cast<size_t>(read)];
    }
    const size_t playlist_index = static_cast<size_t>(read) + 1;
    const std::string playlist_text = playlist_index < lines.size() ? lines[playlist_index] : "";
    if (value_ignoring_blanks(playlist_text) > 0) {
        parse_playlist_line(list, playlist_text, track_count, current_track, setting(settings, SET_PRG) == 1);
    } else {
        fill_all_tracks(list, track_count, current_track);
    }
    const std::string mark = TITLE_PART_MARK;
    for (size_t k = playlist_index + 1; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.size() < mark.size() + 4 || line.compare(0, mark.size(), mark) != 0 || line[mark.size() + 2] != ':') continue;
        const auto track = static_cast<int>(value_ignoring_blanks(line.substr(mark.size(), 2)));
        if (track < 1 || track > MAX_TITLE_TRACKS) continue;
        disc.title_parts[static_cast<size_t>(track)] = line.substr(std::min(line.size(), mark.size() + 4));
    }
}
}  // namespace

void read_disc_info_file(App& app) {
    read_disc_info_file(app.disc, app.playlist, app.player.track_count, app.player.current_track, app.player.data_path,
                        app.settings);
}

void write_disc_info_file(DiscRecord& disc, const PlayList& list, int16_t track_count,
                          const std::string& data_path) {
    if (disc.idnum.empty()) return;
    const std::vector<std::string> lines = info_file_lines(disc, list, track_count);
    // A disc whose title was never set still keeps the track titles and the PlayList typed for it.
    const bool titled = !disc.disc_title.empty() && disc.disc_title != default_disc_title(disc);
    if (!titled && joined(lines) == disc.info_as_read) return;
    const std::string name = library_file_name(disc, INFO_EXTENSION);
    const std::string path = data_path + name;
    const std::string existing = find_file(data_path, name);
    write_library_text(path, lines);
    disc.info_as_read = joined(lines);
    // A hand-typed name in other letters would otherwise linger beside the new file as a stale twin.
    if (existing != path && is_file(existing)) {
        std::error_code ignored;
        std::filesystem::remove(existing, ignored);
    }
}

void write_disc_info_file(App& app) {
    write_disc_info_file(app.disc, app.playlist, app.player.track_count, app.player.data_path);
}

void scan_lyric_files(DiscRecord& disc, int16_t track_count, const std::string& data_path) {
    disc.has_lyrics.fill(0);
    if (disc.track_titles[1] == default_track_title(1) || disc.idnum.empty()) return;
    const std::string prefix = to_upper(library_file_name(disc, ".T"));
    std::error_code error;
    std::filesystem::directory_iterator entries(data_path.empty() ? "." : data_path, error);
    if (error) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 2 || to_upper(name.substr(0, prefix.size())) != prefix) continue;
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) continue;
        const int64_t track = round_half_even(numeric_value(name.substr(name.size() - 2)));
        if (track >= 1 && track <= title_tracks(track_count)) disc.has_lyrics[static_cast<size_t>(track)] = 1;
    }
}

void scan_album_songs(DiscRecord& disc, int16_t track_count, const std::string& data_path) {
    if (disc.idnum.empty()) return;
    const std::string path = find_library_file(disc, ALBUM_EXTENSION, data_path);
    if (!is_file(path)) return;
    const std::string heading = SONG_HEADING;
    for (const std::string& line : read_library_text(path)) {
        if (line.compare(0, heading.size(), heading) != 0) continue;
        const size_t begin = line.find_first_not_of(' ', heading.size());
        const std::string_view song =
            begin == std::string::npos ? std::string_view() : std::string_view(line).substr(begin);
        for (int16_t track = 1; track <= title_tracks(track_count); ++track) {
            if (equal_ignoring_case(song, disc.track_titles[static_cast<size_t>(track)])) {
                disc.has_lyrics[static_cast<size_t>(track)] = 1;
                break;
            }
        }
    }
}

void identify_disc(App& app) {
    PlayerState& p = app.player;
    PlayList& list = app.playlist;
    cd_read_toc(app.dev.drives, p.drive, p.toc);
    p.track_count = toc_track_count(p.toc);
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    p.current_track = p.position.track;
    compute_idnum(app.disc, p.toc, p.position);
    list.programmed = false;
    list.marker = 1;
    list.current_step = 1;
    p.redraw = true;
    app.lyric_view.lyric_line = LYRIC_RESYNC;
    if (p.display_mode != MODE_FREQ_BARS) app.lyrics.lyrics_track = LYRICS_RELOAD;
    read_disc_info_file(app);
    compute_disc_ids(app.disc, p.toc);
    app.disc.titles_carried = 0;
    // An information file always wins; without one, the titles the disc carries count as read.
    if (!app.disc.idnum.empty() && !app.disc.info_file_exists &&
        fill_carried_titles(app.disc, app.dev.drives.disc_titles(p.drive), p.track_count))
        app.disc.edit_request = 0;
    scan_lyric_files(app.disc, p.track_count, p.data_path);
    if (p.repeat_mode != REPEAT_DRIVE) {
        const int16_t rept = setting(app.settings, SET_REPT);
        p.repeat_mode = rept >= 0 && rept <= 3 ? rept : static_cast<int16_t>(REPEAT_NONE);
    }
    app.disc.album = 0;
    if (!app.disc.idnum.empty() && is_file(find_library_file(app.disc, ALBUM_EXTENSION, p.data_path))) {
        app.disc.album = 1;
        scan_album_songs(app.disc, p.track_count, p.data_path);
    }
}
