#include "lyrics/lyric_timing.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "core/track_bounds.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr char KEY_BACKSPACE = 8, KEY_ESC = 27, KEY_SPACE = ' ';
constexpr uint8_t MARKER = 16;  // a right-pointing triangle
constexpr int MARKER_COLOUR = 14, MODE_COLOUR = 14, TITLE_COLOUR = 3;
constexpr int16_t MODE_ROW = 2, MODE_COLUMN = 73;
constexpr size_t WORD_ROW_WIDTH = 77;
constexpr int TIMED_WORD_COLOUR = 14, NEXT_WORD_COLOUR = 15, NEXT_WORD_BACKGROUND = 1;

struct HelpLine {
    int16_t row;
    int16_t column;
    const char* text;
};

const std::array<HelpLine, 16> HELP = {{
    {10, 2, "$INITIAL SYNC CONTROLS:"},
    {11, 2, "@SPACE#......When each line starts"},
    {12, 2, "@BACKSPACE#..Re-try from previous line"},
    {13, 2, "$WORD SYNC:# line, then each word"},
    {14, 2, "@SPACE#/@BACKSPACE#..Next/Take one back"},
    {15, 2, "$TO EXIT SYNCRO OR FINETUNE:"},
    {16, 2, "@ESC#........Abort without saving"},
    {17, 2, "@END#........Exit and Save changes"},
    {10, 40, "$FINETUNE CONTROLS:#"},
    {11, 40, "@LEFT#/@RIGHT#..Earlier/Later start 5/75"},
    {12, 40, "#(With @CTRL#).Earlier/Later start 36/75"},
    {13, 40, "@UP#/@DOWN#.....Select Line"},
    {14, 40, "@PG UP#/@DOWN#..Select Page"},
    {15, 40, "@+#/@-#.........Increase/Decrease looptime"},
    {16, 40, "@*#...........Loop to start of next line"},
    {17, 40, "@/#...........Reset looptime"},
}};

size_t index(int k) { return static_cast<size_t>(k); }

int32_t initial_loop_time(const App& app) { return setting(app.settings, SET_FFREV) * LOOP_FRAMES_PER_FFREV_SECOND; }

void draw_help(App& app) {
    TextScreen& screen = app.screen;
    clear_work_area(screen, app.layout, app.font, app.player, "");
    screen_foreground(screen, TITLE_COLOUR);
    big_text(screen, app.font, 5, 2, 0, 0, "Sync Lyrics:");
    screen_color(screen, 7, 0);
    for (const HelpLine& line : HELP) print_markup(screen, line.row, line.column, line.text);
    print_markup(screen, app.layout.work_top + app.layout.work_rows - 1, 2,
                 "Press @I# for Initial Sync, @W# for words, @F# to finetune, or @ESC# to abort");
    screen_color(screen, 7, 0);
}

int marker_row(const App& app, const LyricTiming& timing) {
    return app.layout.work_top - app.views.first_line + timing.current_line;
}

void put_marker(App& app, const LyricTiming& timing, uint8_t ch) {
    screen_color(app.screen, MARKER_COLOUR, 0);
    screen_locate(app.screen, marker_row(app, timing), 1);
    screen_put_char(app.screen, ch);
    screen_color(app.screen, 7, 0);
}

void draw_window(App& app, const LyricStore& store) { draw_lyric_window(app, store, app.views.first_line); }

// Sends the drive from `start` to the end of the disc. A start outside the disc (a line with
// no time, or one moved before the disc's start) plays from the nearest end of it instead.
void play_from(App& app, LyricTiming& timing, int32_t start) {
    PlayerState& p = app.player;
    const int32_t end = disc_end(app);
    timing.play_start = std::clamp(start, 0, std::max(end - 1, 0));
    timing.play_length = end - timing.play_start;
    cd_play(app.dev.drives, p.drive, timing.play_start, timing.play_length);
}

void replay(App& app, LyricTiming& timing) {
    PlayerState& p = app.player;
    cd_pause(app.dev.drives, p.drive);
    play_from(app, timing, timing.play_start);
    // The panel shows the new play's state from the next read on.
    p.position.status = CD_STATUS_VALID | CD_STATUS_PAUSED;
}

void restart_loop(App& app, LyricTiming& timing) {
    timing.loop_end = timing.loop_start + timing.loop_time;
    timing.play_start = timing.loop_start;
    replay(app, timing);
}

void retime(App& app, LyricStore& store, LyricTiming& timing, int32_t shift) {
    int32_t& time = store.time[index(timing.current_line)];
    time += shift;
    timing.loop_start = time + app.player.track_start;
    restart_loop(app, timing);
}

void move_line(App& app, LyricStore& store, LyricTiming& timing, int by) {
    const int rows = app.layout.work_rows;
    int16_t& first_line = app.views.first_line;
    const int current = std::clamp(timing.current_line + by, 1, std::max<int>(store.count, 1));
    timing.current_line = static_cast<int16_t>(current);
    if (first_line > current) first_line = static_cast<int16_t>(std::max(current - rows + 1, 1));
    if (current > first_line + rows - 2) first_line = static_cast<int16_t>(current);
    draw_window(app, store);
    retime(app, store, timing, 0);
}

// On to the next line, its time cleared for the tap to come; past the last one the lyrics are
// saved and the timing is done. True when the window scrolled to keep the line in sight.
bool next_timed_line(App& app, LyricStore& store, LyricTiming& timing) {
    ++timing.current_line;
    if (timing.current_line <= MAX_LYRIC_LINES) store.time[index(timing.current_line)] = NO_TIME;
    if (timing.current_line > store.count) {
        save_lyrics(app, store, "");
        timing.done = true;
        return false;
    }
    int16_t& first_line = app.views.first_line;
    if (timing.current_line <= first_line + app.layout.work_rows - 2) return false;
    first_line = static_cast<int16_t>(timing.current_line - 1);
    return true;
}

void tap_line(App& app, LyricStore& store, LyricTiming& timing) {
    put_marker(app, timing, ' ');
    store.time[index(timing.current_line)] = app.player.track_offset;
    if (next_timed_line(app, store, timing)) draw_window(app, store);
}

// Back to the line before, replayed from the start of the line before that, so the user can
// tap it again.
void retry_line(App& app, LyricStore& store, LyricTiming& timing) {
    put_marker(app, timing, ' ');
    int16_t& first_line = app.views.first_line;
    if (timing.current_line > 1) {
        --timing.current_line;
        if (first_line > timing.current_line) {
            first_line = timing.current_line;
            draw_window(app, store);
        }
    }
    const int32_t before = lyric_time(store, timing.current_line - 1);
    const bool from_track_start = timing.current_line == 1 || before == NO_TIME;
    timing.play_start = app.player.track_start + (from_track_start ? 0 : before);
    replay(app, timing);
}

// Word sync: the current line's words already timed in yellow, the next one to time in bright
// white on blue.
void draw_word_row(App& app, const LyricStore& store, const LyricTiming& timing) {
    const int row = marker_row(app, timing);
    if (row < app.layout.work_top || row >= app.layout.work_top + app.layout.work_rows) return;
    const std::string text = fit_to_columns(lyric_text(store, timing.current_line), WORD_ROW_WIDTH);
    // Word starts are byte offsets; the screen places them by the columns before them.
    const std::vector<size_t> starts = lyric_word_starts(text);
    const size_t next = timing.word < starts.size() ? starts[timing.word] : text.size();
    const size_t after = timing.word + 1 < starts.size() ? starts[timing.word + 1] : text.size();
    const std::string_view all(text);
    screen_color(app.screen, TIMED_WORD_COLOUR, 0);
    print_at(app.screen, static_cast<int16_t>(row), 3, all.substr(0, next));
    screen_color(app.screen, NEXT_WORD_COLOUR, NEXT_WORD_BACKGROUND);
    print_at(app.screen, static_cast<int16_t>(row), 3 + text_columns(all.substr(0, next)), all.substr(next, after - next));
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(row), 3 + text_columns(all.substr(0, after)), all.substr(after));
}

size_t word_count(const LyricStore& store, int line) { return lyric_word_starts(lyric_text(store, line)).size(); }

// The frame the tap at word w of a line gave, from the track's start; NO_TIME when untimed.
int32_t tap_time(const LyricStore& store, int line, size_t w) {
    const int32_t start = lyric_time(store, line);
    if (start == NO_TIME || w == 0) return start;
    const std::vector<int32_t>& words = store.words[index(line)];
    return w < words.size() && words[w] != NO_TIME ? start + words[w] : start;
}

// The tap before (line, word): the previous word, or the last of the line before. False on the first.
bool tap_before(const LyricStore& store, int& line, size_t& word) {
    if (word > 0) {
        --word;
        return true;
    }
    if (line <= 1) return false;
    --line;
    const size_t n = word_count(store, line);
    word = n > 1 ? n - 1 : 0;
    return true;
}

void next_word_line(App& app, LyricStore& store, LyricTiming& timing) {
    timing.word = 0;
    next_timed_line(app, store, timing);
    if (timing.done) return;
    draw_window(app, store);
    draw_word_row(app, store, timing);
}

// Space in word sync: the line's start first, which starts its words afresh, then each word.
void tap_word(App& app, LyricStore& store, LyricTiming& timing) {
    put_marker(app, timing, ' ');
    const int line = timing.current_line;
    const size_t n = word_count(store, line);
    std::vector<int32_t>& words = store.words[index(line)];
    if (timing.word == 0) {
        store.time[index(line)] = app.player.track_offset;
        words.clear();
        if (n > 1) {
            words.assign(n, NO_TIME);
            words[0] = 0;
            timing.word = 1;
            draw_word_row(app, store, timing);
            return;
        }
    } else if (timing.word < words.size()) {
        // A tap never comes before the word ahead of it.
        words[timing.word] = std::max(app.player.track_offset - store.time[index(line)], words[timing.word - 1]);
        if (++timing.word < n) {
            draw_word_row(app, store, timing);
            return;
        }
    }
    next_word_line(app, store, timing);
}

// Backspace in word sync: the last tap is taken back, and the play goes back to the tap before
// it, so the word can be tapped again.
void untap_word(App& app, LyricStore& store, LyricTiming& timing) {
    put_marker(app, timing, ' ');
    int line = timing.current_line;
    size_t word = timing.word;
    if (tap_before(store, line, word)) {
        timing.current_line = static_cast<int16_t>(line);
        timing.word = word;
        std::vector<int32_t>& words = store.words[index(line)];
        if (word > 0 && word < words.size()) words[word] = NO_TIME;
    }
    int16_t& first_line = app.views.first_line;
    if (first_line > timing.current_line) first_line = timing.current_line;
    draw_window(app, store);
    draw_word_row(app, store, timing);
    const int32_t before = tap_before(store, line, word) ? tap_time(store, line, word) : NO_TIME;
    timing.play_start = app.player.track_start + (before == NO_TIME ? 0 : before);
    replay(app, timing);
}

void fine_tune_key(App& app, LyricStore& store, LyricTiming& timing, const std::string& key) {
    const int rows = app.layout.work_rows;
    if (key.size() == 1) {
        switch (key[0]) {
            case '-':
                if (timing.loop_time > LOOP_TIME_STEP) {
                    timing.loop_time -= LOOP_TIME_STEP;
                    restart_loop(app, timing);
                }
                return;
            case '+':
                timing.loop_time += LOOP_TIME_STEP;
                restart_loop(app, timing);
                return;
            case '*':
                // Up to the next line's start; an untimed next line gives a loop too long to repeat.
                timing.loop_time = lyric_time(store, timing.current_line + 1) - lyric_time(store, timing.current_line);
                restart_loop(app, timing);
                return;
            case '/':
                timing.loop_time = initial_loop_time(app);
                restart_loop(app, timing);
                return;
            default: return;
        }
    }
    if (key.size() != 2 || key[0] != '\0') return;
    switch (static_cast<unsigned char>(key[1])) {
        case SCAN_LEFT: retime(app, store, timing, -FINE_STEP); break;
        case SCAN_RIGHT: retime(app, store, timing, FINE_STEP); break;
        case SCAN_CTRL_LEFT: retime(app, store, timing, -COARSE_STEP); break;
        case SCAN_CTRL_RIGHT: retime(app, store, timing, COARSE_STEP); break;
        case SCAN_UP: move_line(app, store, timing, -1); break;
        case SCAN_DOWN: move_line(app, store, timing, 1); break;
        case SCAN_PAGE_UP: move_line(app, store, timing, -rows); break;
        case SCAN_PAGE_DOWN: move_line(app, store, timing, rows); break;
        default: break;
    }
}
}  // namespace

void begin_timing(App& app, LyricStore& store, LyricTiming& timing) {
    PlayerState& p = app.player;
    DriverService& drives = app.dev.drives;
    clear_work_area(app.screen, app.layout, app.font, p, "");
    cd_stop(drives, p.drive);
    cd_read_toc(drives, p.drive, p.toc);
    cd_read_position(drives, p.drive, p.position, p.toc);
    const int16_t tracks = toc_track_count(p.toc);
    // Stopped, there is no current track: the lyrics are those of the track the store holds.
    if (p.current_track < 1 || p.current_track > tracks)
        p.current_track = store.lyrics_track >= 1 && store.lyrics_track <= tracks ? store.lyrics_track : 1;
    if (tracks < 1) p.current_track = 0;
    const int16_t track = p.current_track;
    p.track_start = p.toc.entries[index(track)].start;
    p.track_end = track_end_frame(app, track);
    p.track_length = p.track_end - p.track_start;
    p.drawn_top = -1;
    p.redraw = true;
    cd_play(drives, p.drive, p.track_start, p.track_length);
    timing.play_start = p.track_start;
    timing.play_length = p.track_length;
    p.play_active = 1;

    timing.current_line = 1;
    app.views.first_line = 1;
    draw_window(app, store);
    screen_color(app.screen, MODE_COLOUR, 0);
    print_at(app.screen, MODE_ROW, MODE_COLUMN, timing.fine ? "FINETUNE" : (timing.words ? "WORDS   " : "SYNC'ING"));
    screen_color(app.screen, 7, 0);
    timing.word = 0;
    if (timing.words) draw_word_row(app, store, timing);
    if (timing.fine) move_line(app, store, timing, 0);
}

void timing_key(App& app, LyricStore& store, LyricTiming& timing, const std::string& key) {
    if (key == std::string(1, KEY_SPACE)) {
        if (timing.words) {
            tap_word(app, store, timing);
        } else {
            tap_line(app, store, timing);
        }
        return;
    }
    if (key == std::string(1, KEY_BACKSPACE)) {
        if (timing.words) {
            untap_word(app, store, timing);
        } else {
            retry_line(app, store, timing);
        }
    } else if (key == extended_key(SCAN_END)) {
        save_lyrics(app, store, "");
        timing.done = true;
        return;
    } else if (key == std::string(1, KEY_ESC)) {
        timing.done = true;
        return;
    }
    if (timing.fine) fine_tune_key(app, store, timing, key);
}

void sync_lyrics(App& app, LyricStore& store) {
    PlayerState& p = app.player;
    draw_help(app);
    const char choice = wait_for_key_in(app, "\x1b" "IFW");
    if (choice == KEY_ESC) return;
    LyricTiming timing;
    timing.words = choice == 'W';
    // Fine-tuning needs the times of a first sync.
    timing.fine = choice == 'F' && lyric_time(store, 1) != NO_TIME;
    if (timing.fine) timing.loop_time = initial_loop_time(app);
    begin_timing(app, store, timing);

    while (!timing.done) {
        pass_status(app);
        put_marker(app, timing, MARKER);
        if (timing.fine && p.position.disc_frames > timing.loop_end) {
            cd_stop(app.dev.drives, p.drive);
            play_from(app, timing, timing.loop_start);
        }
        const std::string key = poll_key(app);
        timing_key(app, store, timing, key);
        if (key.empty()) idle_wait(app, PASS_WAIT_SECONDS);
    }
}
