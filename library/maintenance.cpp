#include "library/maintenance.hpp"

#include <algorithm>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "library/catalog.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "library/file_patterns.hpp"
#include "library/library_text.hpp"
#include "library/lyrics_file.hpp"
#include "lyrics/lrc.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace {
constexpr int MSG_NAME_CD = 40, MSG_NAME_HELP_1 = 41, MSG_NAME_HELP_2 = 42, MSG_NAME_FORM = 43, MSG_NAME_TRACKS = 44,
              MSG_NAME_PROMPT = 45;
constexpr int MSG_EXTRACT = 46, MSG_EXTRACT_HELP = 47, MSG_ALBUM_PROMPT = 48, MSG_SONG_PROMPT = 49, MSG_NOT_FOUND = 50;
constexpr int MSG_ALERT = 51, MSG_ALERT_1 = 52, MSG_ALERT_2 = 53, MSG_CONTINUE = 54, MSG_MAKE_ALBUM = 55,
              MSG_MAKE_ALBUM_HELP = 56, MSG_COMMENT = 57, MSG_DONE = 58, MSG_ERASE_LYRICS = 59;
constexpr int MSG_IMPORT = 60, MSG_IMPORT_HELP = 61, MSG_IMPORT_PROMPT = 62, MSG_EXPORT = 63, MSG_EXPORT_HELP = 64,
              MSG_EXPORT_PROMPT = 65;
constexpr int MSG_DELETE_LYRIC = 66, MSG_TRACK_LABEL = 67, MSG_ID_LABEL = 68, MSG_CD_LABEL = 69,
              MSG_DELETE_LYRIC_QUESTION = 70, MSG_DELETE_CD = 71, MSG_DELETE_CD_QUESTION = 72, MSG_DELETE_CD_NOTE = 73;
constexpr int16_t NAME_WIDTH = 8, ALBUM_NAME_WIDTH = 40, SONG_WIDTH = 60, COMMENT_WIDTH = 68, FILE_NAME_WIDTH = 40;
constexpr const char* PLACEHOLDER_STEM = "CD000000";
constexpr const char* EXTRACTING_TITLE = "Extracting...";
constexpr const char* NO_DISC_TEXT = "No CD inserted.";
// The rows a list of problems may take, from work_top + 6, above "Press any key...".
constexpr int PROBLEM_FIRST_ROW = 6, PROBLEM_ROWS = 7;
constexpr size_t PROBLEM_WIDTH = 78;

int16_t at(const App& app, int offset) { return static_cast<int16_t>(app.layout.work_top + offset); }

const std::string& msg(const App& app, int number) { return message_text(app.messages, number); }

void title(App& app, const std::string& text) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, text);
}

void say(App& app, int offset, const std::string& text) { print_at(app.screen, at(app, offset), 2, text); }

// Markup from the message table, then text as it is: a title may hold "@" or "!".
void say_marked(App& app, int offset, const std::string& markup, const std::string& text = "") {
    print_markup(app.screen, at(app, offset), 2, markup);
    screen_print(app.screen, text);
    screen_color(app.screen, 7, 0);
}

bool confirmed(App& app) { return ask_yes_no(app) == ANSWER_YES; }

std::string stem(const App& app) { return "CD" + app.disc.idnum; }

std::string track_title(const App& app) {
    const int16_t track = app.player.current_track;
    return track >= 0 && static_cast<size_t>(track) < app.disc.track_titles.size()
               ? app.disc.track_titles[static_cast<size_t>(track)]
               : "";
}

// The current track's lyric mark.
void mark_lyrics(App& app, int16_t value) {
    const int16_t track = app.player.current_track;
    if (track >= 0 && static_cast<size_t>(track) < app.disc.has_lyrics.size())
        app.disc.has_lyrics[static_cast<size_t>(track)] = value;
}

std::string current_lyrics_name(const App& app) {
    return library_file_name(app.disc, track_extension(app.player.current_track));
}

// A typed name as the file system spells it.
std::string typed_path(const std::string& typed) { return typed; }

// An LRC file becomes the track's lyrics file; what it held that could not be taken is said.
void import_lrc(App& app, const std::string& source, const std::string& target) {
    std::string bytes;
    trapped(app, [&] { bytes = read_file_bytes(typed_path(source), LIBRARY_FILE_LIMIT); });
    LyricStore& store = app.lyrics;
    std::vector<std::string> problems = read_lrc(bytes, store);
    store.lyrics_track = app.player.current_track;
    if (store.count < 1) {
        problems.insert(problems.begin(), source + " holds no lyrics.");
    } else {
        trapped(app, [&] { save_lyrics(app, store, target); });
        mark_lyrics(app, 1);
    }
    store.lyrics_track = LYRICS_RELOAD;
    show_file_problems(app, msg(app, MSG_IMPORT), problems);
}

void reload_disc(App& app) {
    trapped(app, [&] { identify_disc(app); });
}

// Asks for a name on one row; "" when it was left with Esc or empty.
std::string ask_name(App& app, int offset, int16_t width, const std::string& prompt, std::string start = "") {
    const std::string typed = trim_right(line_editor(app, at(app, offset), 2, width, prompt, start));
    return app.editor.editor_exit == EXIT_ESC ? "" : typed;
}

// The dialog that deletes one lyrics file, for the current track or a catalog entry.
bool delete_lyrics_dialog(App& app, const std::string& song, const std::string& path) {
    title(app, msg(app, MSG_DELETE_LYRIC));
    say_marked(app, 7, msg(app, MSG_TRACK_LABEL), song);
    say_marked(app, 8, msg(app, MSG_ID_LABEL), path);
    say_marked(app, 10, msg(app, MSG_DELETE_LYRIC_QUESTION));
    if (!confirmed(app)) return false;
    trapped(app, [&] { delete_file(path); });
    return true;
}

// The dialog that deletes every file of a disc: `file_stem` + ".*" in the library.
void delete_disc_dialog(App& app, const std::string& disc_title, const std::string& file_stem) {
    PlayerState& p = app.player;
    title(app, msg(app, MSG_DELETE_CD));
    say_marked(app, 7, msg(app, MSG_CD_LABEL), disc_title);
    say_marked(app, 8, msg(app, MSG_ID_LABEL), p.data_path + file_stem + ".*");
    say_marked(app, 10, msg(app, MSG_DELETE_CD_QUESTION));
    say_marked(app, 11, msg(app, MSG_DELETE_CD_NOTE));
    if (!confirmed(app)) return;
    trapped(app, [&] { delete_matching(p.data_path, file_stem + ".*"); });
}

void rename_to_disc(App& app, const std::string& from_stem) {
    FileOperationResult result;
    trapped(app, [&] { result = rename_stem(app.player.data_path, from_stem, stem(app)); });
    show_file_problems(app, msg(app, MSG_NAME_CD), result.problems);
    reload_disc(app);
}
}  // namespace

bool refused_without_disc(App& app, const std::string& heading) {
    if (!app.disc.idnum.empty()) return false;
    title(app, heading);
    say(app, 7, NO_DISC_TEXT);
    press_any_key(app);
    title(app, "");
    return true;
}

void show_file_problems(App& app, const std::string& heading, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    title(app, heading);
    screen_color(app.screen, 15, 0);
    const int shown = std::min<int>(static_cast<int>(problems.size()), PROBLEM_ROWS);
    for (int k = 0; k < shown; ++k) {
        std::string line = problems[static_cast<size_t>(k)];
        if (k == PROBLEM_ROWS - 1 && problems.size() > static_cast<size_t>(PROBLEM_ROWS))
            line = "... and " + std::to_string(problems.size() - static_cast<size_t>(k)) + " more.";
        say(app, PROBLEM_FIRST_ROW + k, std::string(cut_to_columns(line, PROBLEM_WIDTH)));
    }
    press_any_key(app);
    title(app, "");
}

void rename_named_files(App& app) {
    if (app.disc.idnum.empty()) return;
    title(app, msg(app, MSG_NAME_CD));
    say(app, 6, msg(app, MSG_NAME_HELP_1));
    say(app, 7, msg(app, MSG_NAME_HELP_2));
    say(app, 9, msg(app, MSG_NAME_FORM));
    print_at(app.screen, at(app, 11), 28, msg(app, MSG_NAME_TRACKS));
    const std::string name = ask_name(app, 15, NAME_WIDTH, msg(app, MSG_NAME_PROMPT));
    if (name.empty()) return;
    trapped(app, [&] { check_plain_name(typed_path(name)); });
    rename_to_disc(app, typed_path(name));
}

void rename_placeholder_files(App& app) {
    if (app.disc.idnum.empty()) return;
    rename_to_disc(app, PLACEHOLDER_STEM);
}

void extract_album_lyrics(App& app) {
    if (refused_without_disc(app, msg(app, MSG_EXTRACT))) return;
    LyricStore& store = app.lyrics;
    title(app, msg(app, MSG_EXTRACT));
    say(app, 7, msg(app, MSG_EXTRACT_HELP));
    const std::string album = ask_name(app, 12, ALBUM_NAME_WIDTH, msg(app, MSG_ALBUM_PROMPT));
    if (album.empty()) return;
    const std::string song = to_upper(ask_name(app, 13, SONG_WIDTH, msg(app, MSG_SONG_PROMPT), track_title(app)));
    const std::string path = typed_path(album);
    if (song.empty() || !file_exists(path)) return;
    std::vector<std::string> lines;
    trapped(app, [&] { lines = read_library_text(path); });
    lyric_store_clear(store);
    store.text[1] = msg(app, MSG_NOT_FOUND);
    int16_t listed = 1;
    bool found = false;
    for (size_t k = 0; k < lines.size() && !found; ++k) {
        if (!is_song_heading(lines[k])) continue;
        if (listed < MAX_LYRIC_LINES) store.text[static_cast<size_t>(++listed)] = lines[k];
        if (!heading_names_song(lines[k], song)) continue;
        found = true;
        title(app, EXTRACTING_TITLE);
        size_t next = k + 1;
        read_lyric_lines(store, lines, next, true);
        mark_lyrics(app, 1);
        app.dev.display.present(app.screen);
        app.dev.clock.sleep(1.0);
        const std::string target = find_file(app.player.data_path, current_lyrics_name(app));
        trapped(app, [&] { save_lyrics(app, store, target); });
    }
    if (found) {
        store.lyrics_track = LYRICS_RELOAD;
    } else {
        store.count = listed;
    }
    app.views.first_line = 1;
    app.lyric_view.page_top = 1;
    request_refresh(app);
}

void make_album(App& app) {
    if (refused_without_disc(app, msg(app, MSG_MAKE_ALBUM))) return;
    if (app.disc.album) {
        title(app, msg(app, MSG_ALERT));
        say(app, 6, msg(app, MSG_ALERT_1));
        say(app, 7, msg(app, MSG_ALERT_2));
        say(app, 9, msg(app, MSG_CONTINUE));
        if (!confirmed(app)) return;
    }
    title(app, msg(app, MSG_MAKE_ALBUM));
    say(app, 7, msg(app, MSG_MAKE_ALBUM_HELP));
    std::string comment;
    comment = trim_right(line_editor(app, at(app, 12), 2, COMMENT_WIDTH, msg(app, MSG_COMMENT), comment));
    if (app.editor.editor_exit == EXIT_ESC) return;
    trapped(app, [&] { write_album_file(app, comment); });
    title(app, msg(app, MSG_DONE));
    say(app, 7, msg(app, MSG_ERASE_LYRICS));
    if (!confirmed(app)) return;
    trapped(app, [&] { delete_matching(app.player.data_path, stem(app) + ".T??"); });
}

void import_lyrics(App& app) {
    if (refused_without_disc(app, msg(app, MSG_IMPORT))) return;
    PlayerState& p = app.player;
    title(app, msg(app, MSG_IMPORT));
    say(app, 7, msg(app, MSG_IMPORT_HELP));
    const std::string source = ask_name(app, 14, FILE_NAME_WIDTH, msg(app, MSG_IMPORT_PROMPT));
    if (source.empty()) return;
    const std::string target = find_file(p.data_path, current_lyrics_name(app));
    app.lyrics.lyrics_track = LYRICS_RELOAD;
    app.lyric_view.lyric_line = LYRIC_WAIT_RELOAD;
    p.shown_mode = -1;
    if (is_lrc_name(source)) {
        import_lrc(app, source, target);
        return;
    }
    trapped(app, [&] { copy_file(typed_path(source), target); });
    mark_lyrics(app, 1);
}

void export_lyrics(App& app) {
    if (app.lyrics.count < 2) return;
    title(app, msg(app, MSG_EXPORT));
    say(app, 7, msg(app, MSG_EXPORT_HELP));
    const std::string name = ask_name(app, 14, FILE_NAME_WIDTH, msg(app, MSG_EXPORT_PROMPT));
    if (name.empty()) return;
    if (!is_lrc_name(name)) {
        trapped(app, [&] { save_lyrics(app, app.lyrics, typed_path(name)); });
        return;
    }
    const int16_t track = app.lyrics.lyrics_track >= 0 ? app.lyrics.lyrics_track : app.player.current_track;
    const std::vector<std::string> lines = write_lrc(app.lyrics, lrc_header_of(app, track));
    show_saving(app, name);
    trapped(app, [&] { write_text_lines(typed_path(name), lines); });
    pause_on_saving(app);
}

void delete_lyrics(App& app) {
    if (app.disc.idnum.empty()) return;
    const std::string path = find_file(app.player.data_path, current_lyrics_name(app));
    if (!file_exists(path)) return;
    if (delete_lyrics_dialog(app, track_title(app), path)) mark_lyrics(app, 0);
    app.player.drawn_top = -1;
}

void delete_disc_files(App& app) {
    if (app.disc.idnum.empty()) return;
    delete_disc_dialog(app, app.disc.disc_title, stem(app));
}

void delete_catalog_entry(App& app) {
    const std::string name = catalog_top_file(app);
    if (name.empty()) return;
    const std::string path = app.player.data_path + name;
    const std::string entry_title = catalog_top_title(app);
    if (app.catalog.catalog_type == 1) {
        if (!file_exists(path)) return;
        const bool deleted = delete_lyrics_dialog(app, entry_title, path);
        // Only the current track's own file takes its lyric mark away.
        if (deleted && !app.disc.idnum.empty() && to_upper(name) == to_upper(current_lyrics_name(app)))
            mark_lyrics(app, 0);
    } else {
        const size_t dot = name.rfind('.');
        delete_disc_dialog(app, entry_title, dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
    }
    app.player.drawn_top = -1;
}
