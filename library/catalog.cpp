#include "library/catalog.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "library/file_patterns.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace {
constexpr int MSG_LOADING = 87, MSG_SORTING = 88, MSG_EDITOR = 100, MSG_SAVE_CATALOG = 106;
constexpr const char* TYPE_NAMES = "Discs LyricsAlbumsAll   ";
constexpr const char* PATTERNS[CATALOG_TYPES] = {"CD*.CD", "CD*.T??", "CD*.ALB", "CD*.*"};
constexpr size_t NAME_WIDTH = 14;
constexpr size_t NUMBER_WIDTH = 3;
// The first line is all the catalog wants of a file; a longer one is cut here.
constexpr size_t FIRST_LINE_LIMIT = 4096;
constexpr int EDITOR_NOT_STARTED = 127;
constexpr const char* UTF8_BOM = "\xEF\xBB\xBF";

int16_t type_index(int16_t type) {
    return static_cast<int16_t>(((type % CATALOG_TYPES) + CATALOG_TYPES) % CATALOG_TYPES);
}

bool ends_with_ignoring_case(std::string_view name, std::string_view end) {
    return name.size() >= end.size() && to_upper(name.substr(name.size() - end.size())) == end;
}

enum class FirstLine { READ, NOT_A_FILE, UNREADABLE };

// The first line of a file, without waiting on anything that is not a plain file.
FirstLine read_first_line(const std::string& path, std::string& line, std::string& problem) {
    line.clear();
    const int fd = open_regular_file(path, problem);
    if (fd < 0) {
        const std::string kind = file_kind_name(path);
        if (!kind.empty() && kind != "a file") return FirstLine::NOT_A_FILE;
        // The entry names its file already: the reason is all the catalog shows.
        const std::string prefix = path + ": ";
        if (problem.rfind(prefix, 0) == 0) problem.erase(0, prefix.size());
        return FirstLine::UNREADABLE;
    }
    char buffer[FIRST_LINE_LIMIT];
    size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::strerror(errno);
            ::close(fd);
            return FirstLine::UNREADABLE;
        }
        if (n == 0 || std::memchr(buffer + got, '\n', static_cast<size_t>(n))) {
            got += static_cast<size_t>(n);
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string_view text(buffer, got);
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.substr(0, 3) == UTF8_BOM) text.remove_prefix(3);
    line = decode_text_line(text);
    return FirstLine::READ;
}

// The entry's number (columns 1-3), which names its file in the catalog's list.
int entry_number(std::string_view entry) {
    if (entry.size() < NUMBER_WIDTH) return 0;
    return static_cast<int>(numeric_value(entry.substr(0, NUMBER_WIDTH)));
}

std::string_view tail_from(const std::string& text, int16_t column) {
    const auto from = static_cast<size_t>(column - 1);
    return from < text.size() ? std::string_view(text).substr(from) : std::string_view();
}

// The text editor's words: the setting TXTED. While that is still the built-in "edit", the
// editor the user's shell names (VISUAL, EDITOR), else the system's choice, else vi: a program
// called edit may be there and edit nothing (Debian's is run-mailcap).
std::vector<std::string> editor_command(const App& app) {
    const std::string& built_in = message_text(app.messages, MSG_EDITOR);
    std::vector<std::string> words = split_command_words(app.settings.txted);
    if (!words.empty() && app.settings.txted != built_in) return words;
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* named = std::getenv(name);
        if (named && *named && !split_command_words(named).empty()) return split_command_words(named);
    }
    for (const char* program : {"sensible-editor", "vi"})
        if (!find_program(program).empty()) return {program};
    return split_command_words(built_in);
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

void scroll_to(App& app, int first) {
    const int count = std::max<int>(app.lyrics.count, 1);
    app.catalog.first_line = static_cast<int16_t>(std::clamp(first, 1, count));
    app.player.redraw = true;
}
}  // namespace

std::string catalog_pattern(int16_t type) { return PATTERNS[type_index(type)]; }

std::string catalog_type_name(int16_t type) { return std::string(TYPE_NAMES + 6 * type_index(type), 6); }

std::string catalog_title(std::string_view first_line) {
    if (first_line.substr(0, 2) == "; ") {
        first_line.remove_prefix(2);
        if (first_line.substr(0, 7) == "TITLE: ") first_line.remove_prefix(7);
    } else if (first_line.substr(0, 8) == "@ALBUM: ") {
        first_line.remove_prefix(8);
    }
    return std::string(first_line);
}

std::string catalog_entry(int number, std::string_view name, std::string_view title) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number % 1000);
    std::string entry = std::string(digits) + ". " + std::string(name);
    // A name too long for its column still stands apart from the title.
    entry.resize(std::max(entry.size() + (name.size() >= NAME_WIDTH ? 1 : 0), NUMBER_WIDTH + 2 + NAME_WIDTH), ' ');
    return entry + std::string(title);
}

void scan_catalog(App& app) {
    LyricStore& store = app.lyrics;
    CatalogState& catalog = app.catalog;
    PlayerState& p = app.player;
    clear_work_area(app.screen, app.layout, app.font, p, message_text(app.messages, MSG_LOADING));
    app.dev.display.present(app.screen);
    lyric_store_clear(store);
    store.block_start = store.block_end = 0;
    catalog.first_line = 1;
    app.lyric_view.lyric_line = 0;
    catalog.problem.clear();
    for (std::string& name : catalog.file_names) name.clear();

    const bool all_types = type_index(catalog.catalog_type) == 3;
    std::vector<std::string> names;
    int16_t count = 0;
    int skipped = 0;
    list_matching(p.data_path, catalog_pattern(catalog.catalog_type), names, catalog.problem);
    for (const std::string& name : names) {
        if (count >= MAX_LYRIC_LINES) break;
        if (ends_with_ignoring_case(name, ".BMP")) continue;
        std::string line, problem;
        const FirstLine read = read_first_line(p.data_path + name, line, problem);
        if (read == FirstLine::NOT_A_FILE) {
            ++skipped;
            continue;
        }
        std::string title = read == FirstLine::READ ? catalog_title(line) : "(cannot be read: " + problem + ")";
        if (all_types && name.size() >= 10 && (name[9] == 'T' || name[9] == 't')) title = "__" + title;
        ++count;
        store.text[static_cast<size_t>(count)] = catalog_entry(count, name, title);
        store.time[static_cast<size_t>(count)] = 0;
        catalog.file_names[static_cast<size_t>(count)] = name;
    }
    if (skipped > 0)
        catalog.problem =
            std::to_string(skipped) + (skipped == 1 ? " name" : " names") + " of the pattern left out: not files.";
    store.lyrics_track = LYRICS_CATALOG;
    store.count = count;
    p.drawn_top = -1;
    catalog.sort_state = 0;
    catalog.sort_column = 1;
}

void sort_catalog(App& app) {
    LyricStore& store = app.lyrics;
    CatalogState& catalog = app.catalog;
    clear_work_area(app.screen, app.layout, app.font, app.player, message_text(app.messages, MSG_SORTING));
    catalog.first_line = 1;
    catalog.sort_state = static_cast<int16_t>((catalog.sort_state + 1) % 3);
    static constexpr int16_t COLUMNS[3] = {1, CATALOG_NAME_COLUMN, CATALOG_TITLE_COLUMN};
    catalog.sort_column = COLUMNS[catalog.sort_state];
    const int count = store.count;
    const int16_t column = catalog.sort_column;
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i <= count - 1; ++i) {
            for (int j = i - gap + 1; j >= 1; j -= gap) {
                auto& a = store.text[static_cast<size_t>(j)];
                auto& b = store.text[static_cast<size_t>(j + gap)];
                if (tail_from(a, column) <= tail_from(b, column)) break;
                std::swap(a, b);
                std::swap(store.time[static_cast<size_t>(j)], store.time[static_cast<size_t>(j + gap)]);
            }
        }
    }
    request_refresh(app);
}

void next_catalog_type(App& app) {
    app.catalog.catalog_type = type_index(static_cast<int16_t>(app.catalog.catalog_type + 1));
    app.lyrics.lyrics_track = LYRICS_RELOAD;
    request_refresh(app);
}

void catalog_key(App& app, int scan_code) {
    const int first = app.catalog.first_line, rows = app.layout.work_rows;
    switch (scan_code) {
        case SCAN_HOME:
            scroll_to(app, 1);
            return;
        case SCAN_UP:
            scroll_to(app, first - 1);
            return;
        case SCAN_PAGE_UP:
            scroll_to(app, first - rows);
            return;
        case SCAN_DOWN:
            scroll_to(app, first + 1);
            return;
        case SCAN_PAGE_DOWN:
            scroll_to(app, first + rows);
            return;
        case SCAN_END:
            scroll_to(app, app.lyrics.count);
            return;
        default:
            return;
    }
}

void save_catalog(App& app) {
    clear_work_area(app.screen, app.layout, app.font, app.player, message_text(app.messages, MSG_SAVE_CATALOG));
    if (ask_yes_no(app) != ANSWER_YES) return;
    trapped(app, [&] { save_lyrics(app, app.lyrics, find_file(app.player.data_path, CATALOG_FILE)); });
}

bool catalog_has_top_entry(const App& app) {
    return app.lyrics.lyrics_track == LYRICS_CATALOG && app.catalog.first_line >= 1 &&
           app.catalog.first_line <= app.lyrics.count;
}

std::string catalog_top_file(const App& app) {
    if (!catalog_has_top_entry(app)) return "";
    const int number = entry_number(app.lyrics.text[static_cast<size_t>(app.catalog.first_line)]);
    if (number < 1 || number > MAX_LYRIC_LINES) return "";
    return app.catalog.file_names[static_cast<size_t>(number)];
}

std::string catalog_top_title(const App& app) {
    if (!catalog_has_top_entry(app)) return "";
    const std::string& text = app.lyrics.text[static_cast<size_t>(app.catalog.first_line)];
    // A long name pushes its title right of the title column: the title follows the name.
    const int number = entry_number(text);
    if (number >= 1 && number <= MAX_LYRIC_LINES) {
        const std::string name = utf8_to_cp437(app.catalog.file_names[static_cast<size_t>(number)]);
        const std::string before = catalog_entry(number, name, "");
        if (text.compare(0, before.size(), before) == 0) return text.substr(before.size());
    }
    return std::string(tail_from(text, CATALOG_TITLE_COLUMN));
}

void edit_catalog_entry(App& app) {
    const std::string name = catalog_top_file(app);
    if (name.empty()) return;
    std::vector<std::string> command = editor_command(app);
    if (command.empty()) return;
    const std::string path = app.player.data_path + name;
    screen_color(app.screen, 7, 0);
    print_at(app.screen, 4, 1, "CMD=" + joined(command) + " " + path);
    app.dev.display.present(app.screen);
    // The file is one argument, whatever its name holds: no shell ever sees it.
    command.push_back(path);
    const int status = app.dev.commands.run_in_terminal(command);
    app.dev.display.invalidate();
    if (status < 0 || status == EDITOR_NOT_STARTED) {
        // On a blank work area: over the catalog's rows the message could not be read.
        clear_work_area(app.screen, app.layout, app.font, app.player, "");
        print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 2), 2,
                 command[0] + ": the text editor could not be started (setting TXTED).");
        press_any_key(app);
        return;
    }
    app.dev.display.present(app.screen);
    app.dev.clock.sleep(1.0);
}
