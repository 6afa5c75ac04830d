#include "library/lyrics_file.hpp"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/lyric_view.hpp"
#include "core/pass_wait.hpp"
#include "core/track_bounds.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_titles.hpp"
#include "library/library_text.hpp"
#include "library/lyric_sources.hpp"
#include "lyrics/lrc.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"

namespace {
constexpr int MSG_NOT_AVAILABLE = 92;
// A timed line's text starts at character 10, after the time column.
constexpr size_t TIMED_TEXT_START = 9;
// The track's title must stand after the heading's first six characters.
constexpr size_t TITLE_AFTER = 6;
constexpr const char* SONG_HEADING = "@SONG: ";
// How long row 1 says what an LRC file or a tag held that could not be taken.
constexpr double SOURCE_NOTE_SECONDS = 5;
const std::string NO_TITLE;

// Whatever is there is read: a folder or a pipe in the file's place is reported, not passed over.
bool is_file(const std::string& path) { return path_present(path); }

// The number a line starts with, rounded to whole frames; a number too large for a time is
// held at the largest one so that it cannot wrap round.
int32_t leading_time(std::string_view line) {
    const double value =
        std::clamp(numeric_value(line), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
    return static_cast<int32_t>(round_half_even(value));
}

void wait_a_second(App& app) {
    app.dev.display.present(app.screen);
    app.dev.clock.sleep(1.0);
}

const std::string& track_title(const App& app, int16_t track) {
    return track >= 0 && static_cast<size_t>(track) < app.disc.track_titles.size()
               ? app.disc.track_titles[static_cast<size_t>(track)]
               : NO_TITLE;
}
}  // namespace

bool is_song_heading(std::string_view line) { return to_upper(line).find(SONG_MARK) != std::string::npos; }

bool heading_names_track(std::string_view line, std::string_view title) {
    if (title.empty() || !is_song_heading(line)) return false;
    return to_upper(line).find(to_upper(title), TITLE_AFTER) != std::string::npos;
}

bool heading_names_song(std::string_view line, std::string_view song) {
    return is_song_heading(line) && to_upper(line).find(to_upper(song)) != std::string::npos;
}

void read_lyric_lines(LyricStore& store, const std::vector<std::string>& lines, size_t& next, bool stop_at_heading) {
    int16_t count = 0;
    int32_t last = 0;
    store.lines_dropped = 0;
    store.placeholder = false;
    // The line a word-times comment right under it belongs to; 0 when the line before was none.
    int16_t words_for = 0;
    while (next < lines.size()) {
        const std::string& line = lines[next++];
        if (stop_at_heading && is_song_heading(line)) break;
        if (!line.empty() && line[0] == ';') {
            const size_t k = static_cast<size_t>(words_for);
            // The line's word times and its times as an LRC wrote them stand right under it.
            const bool kept = words_for > 0 && (read_word_times_line(line, lyric_word_starts(store.text[k]).size(), store.words[k]) ||
                                                read_lrc_times_line(line, store.lrc_times[k]));
            if (!kept) words_for = 0;
            continue;
        }
        words_for = 0;
        if (count >= MAX_LYRIC_LINES) {
            // Counted, so that a save over this file can say what it would lose.
            ++store.lines_dropped;
            continue;
        }
        ++count;
        int32_t t = leading_time(line);
        std::string text = line;
        if (t != 0) text = line.size() > TIMED_TEXT_START ? line.substr(TIMED_TEXT_START) : "";
        if (t == NO_TIME) {
            // Written for a line that had no time: it reads back without one.
        } else if (t < last) {
            t = last;
        } else {
            last = t;
        }
        if (t == 0) t = last <= 0 ? NO_TIME : last;
        store.text[static_cast<size_t>(count)] = std::move(text);
        store.time[static_cast<size_t>(count)] = t;
        store.words[static_cast<size_t>(count)].clear();
        store.lrc_times[static_cast<size_t>(count)].clear();
        if (t != NO_TIME) words_for = count;
    }
    store.count = count;
    if (count < MAX_LYRIC_LINES) store.text[static_cast<size_t>(count + 1)].clear();
    store.time[0] = 1;
}

TrackLyrics read_track_lyrics(App& app, LyricStore& store, int16_t track, SourceLyrics* source) {
    PlayerState& p = app.player;
    lyric_store_clear(store);
    store.lyrics_track = track;
    const std::string name = library_file_name(app.disc, track_extension(track));
    store.text[1] = message_text(app.messages, MSG_NOT_AVAILABLE) + "(" + name + ")";
    store.placeholder = true;
    const std::string path = find_file(p.data_path, name);
    if (is_file(path)) {
        size_t next = 0;
        read_lyric_lines(store, read_library_text(path), next, false);
        return LYRICS_FROM_FILE;
    }
    const std::string album = find_file(p.data_path, library_file_name(app.disc, ALBUM_FILE_EXTENSION));
    if (app.disc.album && is_file(album)) {
        const std::vector<std::string> lines = read_library_text(album);
        const std::string& title = track_title(app, track);
        for (size_t k = 0; k < lines.size(); ++k) {
            if (!heading_names_track(lines[k], title)) continue;
            size_t next = k + 1;
            read_lyric_lines(store, lines, next, true);
            // Saved, the song goes to a file of its own: the album loses nothing.
            store.lines_dropped = 0;
            return LYRICS_FROM_ALBUM;
        }
    }
    if (app.disc.idnum.empty()) return LYRICS_NONE;
    LyricStore found;
    SourceLyrics from = read_source_lyrics(app.dev.drives.disc_titles(p.drive), track, found);
    if (from.source == SOURCE_NONE) return LYRICS_NONE;
    store = std::move(found);
    store.lyrics_track = track;
    if (source) *source = std::move(from);
    return LYRICS_FROM_SOURCE;
}

void load_track_lyrics(App& app, LyricStore& store, LyricView& view) {
    PlayerState& p = app.player;
    request_refresh(app);
    view.lyric_line = LYRIC_RESYNC;
    SourceLyrics source;
    const TrackLyrics read = read_track_lyrics(app, store, p.current_track, &source);
    // What an LRC file or a tag held that could not be taken is said on row 1, a kind at a time;
    // another track's are of no use any more.
    app.lookup.notes_after.clear();
    if (read == LYRICS_FROM_SOURCE && !source.problems.empty()) {
        const std::string name = source.where.substr(source.where.rfind('/') + 1);
        std::vector<std::string> notes;
        for (const std::string& problem : source.problems) notes.push_back(name + ": " + problem);
        set_row_notes(app.lookup, std::move(notes), app.dev.clock.now(), SOURCE_NOTE_SECONDS);
    }
    if (read != LYRICS_FROM_ALBUM) return;
    if (p.current_track >= 0 && static_cast<size_t>(p.current_track) < app.disc.has_lyrics.size())
        app.disc.has_lyrics[static_cast<size_t>(p.current_track)] = 1;
    // The song was found in the album rather than in a file of its own: say so for a moment.
    wait_a_second(app);
    app.views.first_line = 1;
    p.redraw = true;
}

void write_album_file(App& app, const std::string& comment) {
    PlayerState& p = app.player;
    if (app.disc.idnum.empty()) return;
    cd_read_toc(app.dev.drives, p.drive, p.toc);
    p.track_count = toc_track_count(p.toc);
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    const int16_t n = std::min<int16_t>(toc_track_count(p.toc), static_cast<int16_t>(app.disc.track_titles.size() - 1));
    std::vector<std::string> out{"@ALBUM: " + app.disc.disc_title, "; IDNUM=" + app.disc.idnum};
    if (!comment.empty()) {
        out.push_back(";");
        out.push_back("; " + comment);
        out.push_back(";");
    }
    out.push_back("@TRACKS:");
    for (int16_t track = 1; track <= n; ++track)
        out.push_back(format_template("##", track) + ". " + track_length_text(app, track) + " - " +
                      track_title(app, track));
    out.push_back("@ENDTRACKS");
    out.push_back("");
    for (int16_t track = 0; track <= n; ++track) {
        const std::string path = find_file(p.data_path, library_file_name(app.disc, track_extension(track)));
        if (!is_file(path)) continue;
        // Track 0 has no title to head its song with.
        if (track >= 1) out.push_back(SONG_HEADING + track_title(app, track));
        // Word times go along under their lines; readers of the album skip them as comments.
        for (const std::string& line : read_library_text(path))
            if (line.empty() || line[0] != ';' || line.rfind(WORD_TIMES_MARK, 0) == 0) out.push_back(line);
        out.push_back("");
    }
    write_library_text(find_file(p.data_path, library_file_name(app.disc, ALBUM_FILE_EXTENSION)), out);
    app.disc.album = 1;
}

LrcHeader lrc_header_of(const App& app, int16_t track) {
    const TrackNames names = track_names(app.disc, track);
    LrcHeader header{names.title, names.artist, names.album, 0};
    const int16_t tracks = toc_track_count(app.player.toc);
    if (track >= 1 && track <= tracks)
        header.length = track_end_frame(app, track) - app.player.toc.entries[static_cast<size_t>(track)].start;
    return header;
}
