/*
 * Keeps one set of lyrics in arrays whose lines count from 1, with a start time, word times and
 * LRC time texts beside the text, and turns them into file lines, screen rows and answers about
 * what has been sung. Word times are offsets from their line's time and hold only while there is
 * exactly one per word start in the text. A save recounts the lines, settles the path, asks before
 * dropped lines are lost, writes, and then marks the track. The two marked line formats are
 * written and read back here as pairs, with "-" for a missing entry.
 */
#include "lyrics/lyric_store.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/system/unicode_text.hpp"
#include "platform/system/cp437.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "core/screen_layout.hpp"
#include "library/disc_identity.hpp"
#include "library/library_text.hpp"
#include "lyrics/lrc.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/files.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace {
constexpr uint8_t ARROW_RIGHT = 16;
// Text is printed from column 3, after the two-column marker, so 77 columns end at column 79.
constexpr int16_t WINDOW_TEXT_WIDTH = 77;
constexpr int16_t FILE_NAME_WIDTH = 12;
constexpr const char* TITLE_HEADER = "; TITLE: ";
constexpr const char* DISC_HEADER = "; CD   : ";
constexpr const char* RULE_HEADER = "; ------";
constexpr const char* TIME_COLUMN = "######## ";
constexpr int MSG_SAVE_QUESTION = 93, MSG_NO_DISC = 94, MSG_FILE_NAME = 95, MSG_SAVING = 96;

// The getters return references, so what they give for a line or track out of range has to outlive
// the call.
const std::string NO_TEXT;
const std::vector<int32_t> NO_WORDS;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string fitted(std::string_view text, size_t width) {
    return fit_to_columns(text, static_cast<int>(width));
}

void put(TextScreen& screen, int row, int column, int colour, std::string_view text) {
    screen_foreground(screen, colour);
    print_at(screen, static_cast<int16_t>(row), column, text);
}

const std::string& title_of(const DiscRecord& disc, int track) {
    return track >= 0 && static_cast<size_t>(track) < disc.track_titles.size()
               ? disc.track_titles[static_cast<size_t>(track)]
               : NO_TEXT;
}

// The lyrics file of the track the store holds; a store waiting for its load still belongs
// to the current track.
std::string default_file_name(const App& app, const LyricStore& store) {
    const int16_t track = store.lyrics_track >= 0 ? store.lyrics_track : app.player.current_track;
    return library_file_name(app.disc, track_extension(track));
}

// Without a disc there is no IDNUM to name the file by, so the user names it; "" cancels.
std::string ask_file_name(App& app) {
    const ScreenLayout& layout = app.layout;
    clear_work_area(app.screen, layout, app.font, app.player, message_text(app.messages, MSG_SAVE_QUESTION));
    print_at(app.screen, static_cast<int16_t>(layout.work_top + 5), 2, message_text(app.messages, MSG_NO_DISC));
    std::string typed;
    const std::string answer = line_editor(app, static_cast<int16_t>(layout.work_top + 7), 2, FILE_NAME_WIDTH,
                                           message_text(app.messages, MSG_FILE_NAME), typed);
    // Esc drops whatever was typed. An answer of blanks trims to "" and so cancels as well.
    if (app.editor.editor_exit == EXIT_ESC) return "";
    return trim_right(answer);
}

// The file holds more lines than the store took: saving keeps only the first 500.
bool agree_to_cut(App& app, const LyricStore& store) {
    const ScreenLayout& layout = app.layout;
    clear_work_area(app.screen, layout, app.font, app.player, message_text(app.messages, MSG_SAVE_QUESTION));
    // lines_dropped counts what came after the full store: 20 dropped lines after 500 kept make
    // 520.
    const std::string total = std::to_string(MAX_LYRIC_LINES + store.lines_dropped);
    print_at(app.screen, static_cast<int16_t>(layout.work_top + 5), 2,
             "The lyrics file has " + total + " lines; only the first " + std::to_string(MAX_LYRIC_LINES) +
                 " can be kept.");
    print_at(app.screen, static_cast<int16_t>(layout.work_top + 6), 2,
             "Save over it and lose the lines after line " + std::to_string(MAX_LYRIC_LINES) + "?");
    return ask_yes_no(app) == ANSWER_YES;
}

// Lyrics saved under the track's own name show as the track's lyrics at once, in the track
// list and the grid, without reading the disc again.
void mark_track_lyrics(App& app, const LyricStore& store, const std::string& name) {
    // A non-empty name means the caller chose the file, which need not be the track's own, so the
    // track list stays as it is.
    if (!name.empty() || app.disc.idnum.empty()) return;
    const int16_t track = store.lyrics_track >= 0 ? store.lyrics_track : app.player.current_track;
    if (track < 1 || static_cast<size_t>(track) >= app.disc.has_lyrics.size()) return;
    app.disc.has_lyrics[static_cast<size_t>(track)] = 1;
    request_refresh(app);
}

// Catalog text goes out bare: no header, and since timed stays false, no time column, word times
// or LRC times either.
std::vector<std::string> lyrics_file_lines(const App& app, const LyricStore& store, int16_t track, bool catalog) {
    std::vector<std::string> lines;
    if (!catalog) {
        lines.push_back(TITLE_HEADER + title_of(app.disc, track));
        lines.push_back(DISC_HEADER + app.disc.disc_title);
        lines.push_back(RULE_HEADER);
    }
    // One timed line anywhere keeps the column: a first line without a time must not cost
    // every other line its own.
    bool timed = false;
    for (int k = 1; k <= store.count && !catalog; ++k) {
        const int32_t time = store.time[static_cast<size_t>(k)];
        if (time > 0 && time != NO_TIME) timed = true;
    }
    for (int k = 1; k <= store.count; ++k) {
        const std::string text = trim_right(store.text[static_cast<size_t>(k)]);
        // In a timed file a line without a time still gets the column, filled from NO_TIME, so its
        // text comes after the column like that of its neighbours.
        lines.push_back(timed ? format_template(TIME_COLUMN, store.time[static_cast<size_t>(k)]) + text : text);
        // Taken through line_word_times, so times that no longer match the words of the text are
        // left out of the file. The extra lines follow the text line they belong to.
        const std::vector<int32_t>& words = line_word_times(store, k);
        if (timed && !words.empty()) lines.push_back(word_times_line(words));
        if (timed && lrc_times_needed(store, k)) lines.push_back(lrc_times_line(store.lrc_times[static_cast<size_t>(k)]));
    }
    return lines;
}
}  // namespace

LyricStore::LyricStore() { lyric_store_clear(*this); }

// Leaves one empty line, not none: count is 1. lyrics_track and the block bounds are not touched
// here, so a caller that needs them changed sets them itself.
void lyric_store_clear(LyricStore& store) {
    for (std::string& line : store.text) line.clear();
    store.time.fill(NO_TIME);
    store.time[0] = 1;
    store.count = 1;
    for (std::vector<int32_t>& words : store.words) words.clear();
    for (std::vector<std::string>& given : store.lrc_times) given.clear();
    store.lines_dropped = 0;
    store.placeholder = false;
    store.id_tags.clear();
}

// Byte offsets at which words begin; blanks and hyphens both part words, so "hel-lo you" gives 0,
// 4 and 7. Word times are matched to words by this count, so a change to the rule makes stored
// times stop fitting their lines.
std::vector<size_t> lyric_word_starts(std::string_view text) {
    // An "@" ends the words only from the third byte on; one in the first two bytes is ordinary
    // text.
    const size_t at = text.size() > 2 ? text.find('@', 2) : std::string_view::npos;
    if (at != std::string_view::npos) text = text.substr(0, at);
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if (blank(text[i]) || text[i] == '-') continue;
        if (i == 0 || blank(text[i - 1]) || text[i - 1] == '-') starts.push_back(i);
    }
    return starts;
}

// Gives the empty list when the number of times differs from the number of words, so callers may
// use an index below its size for both. The reference points into the store and follows later
// changes to it.
const std::vector<int32_t>& line_word_times(const LyricStore& store, int k) {
    if (k < 1 || k > MAX_LYRIC_LINES) return NO_WORDS;
    const std::vector<int32_t>& words = store.words[static_cast<size_t>(k)];
    if (words.empty() || words.size() != lyric_word_starts(store.text[static_cast<size_t>(k)]).size()) return NO_WORDS;
    return words;
}

// A word without its own time takes that of the nearest timed word before it, or else the line's.
// With the line at 1000 and words 0, none, 40, word 1 starts at 1000 and word 2 at 1040.
int32_t word_start(const LyricStore& store, int k, size_t w) {
    const int32_t line = lyric_time(store, k);
    const std::vector<int32_t>& words = line_word_times(store, k);
    if (line == NO_TIME) return NO_TIME;
    // Starts at word w, or at the last word when w is past the end, and counts down to 0. The test
    // comes before the decrement takes effect, so the unsigned index never goes below 0 inside the
    // loop, and an empty list skips it.
    for (size_t i = std::min(w + 1, words.size()); i-- > 0;)
        if (words[i] != NO_TIME) return line + words[i];
    return line;
}

// Stops at the first word that starts after offset. With the line at 1000 and words 0, 40, 90,
// offset 1045 gives 2. Without word times the answer is 0, even when the line itself has begun.
size_t words_sung(const LyricStore& store, int k, int32_t offset) {
    const std::vector<int32_t>& words = line_word_times(store, k);
    size_t sung = 0;
    while (sung < words.size() && word_start(store, k, sung) <= offset) ++sung;
    return sung;
}

size_t sung_length(std::string_view text, size_t words) {
    const std::vector<size_t> starts = lyric_word_starts(text);
    // The cut is at the next word's start, so the blank or hyphen after the last sung word belongs
    // to the sung part.
    const size_t end = words < starts.size() ? starts[words] : text.size();
    size_t shown = strip_hyphens(text.substr(0, end)).size();
    // Past the last word the whole shown text is sung, whatever an "@" cut off.
    return std::min(shown, strip_hyphens(text).size());
}

// Times 0, none and 40 become the mark followed by " 0 - 40"; the "-" keeps the place of the
// missing one, so later times stay with their words.
std::string word_times_line(const std::vector<int32_t>& words) {
    std::string line = WORD_TIMES_MARK;
    for (int32_t t : words) line += t == NO_TIME ? std::string(" -") : " " + std::to_string(t);
    return line;
}

std::string lrc_times_line(const std::vector<std::string>& times) {
    std::string line = LRC_TIMES_MARK;
    for (const std::string& t : times) line += " " + (t.empty() ? std::string("-") : t);
    return line;
}

namespace {
// The blank-separated items after `mark` at the line's start; false when it does not start so.
bool marked_items(std::string_view line, std::string_view mark, std::vector<std::string_view>& items) {
    // On a line shorter than the mark, substr gives what there is and the comparison fails. The
    // items are views into line and last no longer than its characters.
    if (line.substr(0, mark.size()) != mark) return false;
    items.clear();
    size_t at = mark.size();
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        // Without this, blanks at the end of the line would add an empty item.
        if (at >= line.size()) break;
        size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        items.push_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}
}  // namespace

// A mark with nothing after it is accepted and gives an empty list. When the mark is missing,
// times keeps its old content.
bool read_lrc_times_line(std::string_view line, std::vector<std::string>& times) {
    std::vector<std::string_view> items;
    if (!marked_items(line, LRC_TIMES_MARK, items)) return false;
    times.clear();
    for (std::string_view item : items) times.emplace_back(item == "-" ? std::string_view() : item);
    return true;
}

// Collects into a list of its own and hands it over only when every item is good and the count
// fits, so a refused line leaves words as it was.
bool read_word_times_line(std::string_view line, size_t word_count, std::vector<int32_t>& words) {
    std::vector<std::string_view> items;
    if (!marked_items(line, WORD_TIMES_MARK, items)) return false;
    std::vector<int32_t> read;
    for (std::string_view item : items) {
        if (item == "-") {
            read.push_back(NO_TIME);
            continue;
        }
        int64_t value = 0;
        for (char c : item) {
            // Testing value before the multiplication stops a long run of digits early, so the
            // 64-bit sum cannot overflow.
            if (c < '0' || c > '9' || value > NO_TIME) return false;
            value = value * 10 + (c - '0');
        }
        // NO_TIME written as digits would read back as a missing time, so it is refused; a missing
        // time is written "-".
        if (value >= NO_TIME) return false;
        read.push_back(static_cast<int32_t>(value));
    }
    if (read.size() != word_count || word_count == 0) return false;
    words = std::move(read);
    return true;
}

// For use after a line's text has changed. All word times of the line go when the count differs,
// since nothing tells which word each one belonged to.
void fit_word_times(LyricStore& store, int k) {
    if (k < 1 || k > MAX_LYRIC_LINES) return;
    std::vector<int32_t>& words = store.words[static_cast<size_t>(k)];
    if (!words.empty() && words.size() != lyric_word_starts(store.text[static_cast<size_t>(k)]).size()) words.clear();
}

const std::string& lyric_text(const LyricStore& store, int k) {
    return k >= 0 && k <= MAX_LYRIC_LINES ? store.text[static_cast<size_t>(k)] : NO_TEXT;
}

int32_t lyric_time(const LyricStore& store, int k) {
    // Any k is allowed, so the drawing code can ask for the line after the last one and get
    // NO_TIME.
    return k >= 0 && k <= MAX_LYRIC_LINES ? store.time[static_cast<size_t>(k)] : NO_TIME;
}

// Searches the whole array and not just up to count, so it finds text wherever it was put; lines
// of blanks do not count, and 0 means there is no text.
int16_t last_lyric_line(const LyricStore& store) {
    for (int16_t k = MAX_LYRIC_LINES; k >= 1; --k)
        if (!trim_right(store.text[static_cast<size_t>(k)]).empty()) return k;
    return 0;
}

void draw_lyric_window(App& app, const LyricStore& store, int16_t first_line) {
    TextScreen& screen = app.screen;
    const PlayerState& p = app.player;
    const int16_t mode = p.display_mode;
    screen_color(screen, 7, 0);
    for (int r = 0; r < app.layout.work_rows; ++r) {
        const int n = first_line + r;
        const int row = app.layout.work_top + r;
        if (n > store.count) {
            put(screen, row, 1, 7, BLANK_LINE);
            continue;
        }
        const int32_t time = lyric_time(store, n);
        if (time == NO_TIME) {
            // The arrow marks the line being sung: with lines at 1000 and 1200 and the track at
            // 1100, the first gets it. A following line without a time has NO_TIME, which compares
            // as later than real times.
            put(screen, row, 1, 7, ". ");
        } else if (mode == MODE_LYRICS && time < p.track_offset && lyric_time(store, n + 1) > p.track_offset) {
            put(screen, row, 1, 2, cp437_glyph(ARROW_RIGHT) + " ");
        } else {
            put(screen, row, 1, 7, "  ");
        }
        const std::string& text = lyric_text(store, n);
        screen_color(screen, 7, 0);
        if (mode == MODE_CATALOG) {
            // A catalog row has the disc's IDNUM in the 6 bytes from 7 and the track number in the
            // 2 bytes from 15. Rows of this disc are drawn in 15, the current track's in 14.
            if (text.size() >= 13 && text.compare(7, 6, app.disc.idnum) == 0 && !app.disc.idnum.empty()) {
                screen_foreground(screen, 15);
                // substr throws when its start lies past the end, so a short row gives an empty
                // track number instead.
                const std::string_view track = text.size() > 15 ? std::string_view(text).substr(15, 2) : "";
                if (numeric_value(track) == p.current_track) screen_foreground(screen, 14);
            }
        } else if (store.block_start <= n && n <= store.block_end) {
            screen_color(screen, 14, 4);
        }
        print_at(screen, static_cast<int16_t>(row), 3, fitted(text, WINDOW_TEXT_WIDTH));
    }
    screen_color(screen, 7, 0);
}

void save_lyrics(App& app, LyricStore& store, const std::string& name) {
    // Done before any way out, so count is trimmed to the last line with text even when nothing is
    // saved.
    store.count = last_lyric_line(store);
    // A single line is lyrics too; only the line saying there are none is never written.
    if (store.count < 1 || (store.count == 1 && store.placeholder)) return;
    const std::string& data_path = app.player.data_path;
    std::string path;
    if (!name.empty()) {
        path = name;
    } else if (!app.disc.idnum.empty()) {
        path = find_file(data_path, default_file_name(app, store));
    } else {
        const std::string typed = ask_file_name(app);
        if (typed.empty()) return;
        // The name is joined on directly, so data_path has to end in its separator.
        path = data_path + typed;
    }
    // Asked only when the caller gave no name; a save under a given name goes ahead without the
    // question.
    if (name.empty() && store.lines_dropped > 0 && !agree_to_cut(app, store)) return;
    show_saving(app, path);
    write_library_text(path, lyrics_file_lines(app, store, app.player.current_track,
                                               app.player.display_mode == MODE_CATALOG));
    // The lines in the store are now all there is to keep, so the next save does not ask again.
    store.lines_dropped = 0;
    mark_track_lyrics(app, store, name);
    pause_on_saving(app);
}

// Writes without questions or screen output, and takes the title from the given track. A store
// without text still gives a file with the three header lines.
void write_lyrics_file(const App& app, LyricStore& store, int16_t track, const std::string& path) {
    store.count = last_lyric_line(store);
    write_library_text(path, lyrics_file_lines(app, store, track, false));
}

void show_saving(App& app, const std::string& path) {
    const ScreenLayout& layout = app.layout;
    clear_work_area(app.screen, layout, app.font, app.player, message_text(app.messages, MSG_SAVING));
    print_at(app.screen, static_cast<int16_t>(layout.work_top + 6), 2,
             message_text(app.messages, MSG_FILE_NAME) + path);
}

void pause_on_saving(App& app) {
    // Long enough to read the name the lyrics went to.
    app.dev.display.present(app.screen);
    app.dev.clock.sleep(1.0);
}
