#include "lyrics/lyrics_editor.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/app.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"

namespace {
constexpr int16_t LINE_COLUMN = 3, LINE_WIDTH = 77;
constexpr int16_t LINE_NUMBER_ROW = 2, LINE_NUMBER_COLUMN = 73;
constexpr int LINE_NUMBER_COLOUR = 14;
constexpr int16_t MSG_LINE = 97;

size_t index(int k) { return static_cast<size_t>(k); }

bool in_store(int k) { return k >= 1 && k <= MAX_LYRIC_LINES; }

// A mark after line `at` follows its line when lines are inserted or deleted there.
int16_t moved_mark(int16_t mark, int at, int by) {
    if (mark <= at) return mark;
    return static_cast<int16_t>(std::clamp(mark + by, 1, static_cast<int>(MAX_LYRIC_LINES)));
}

void move_marks(LyricStore& store, int at, int by) {
    store.block_start = moved_mark(store.block_start, at, by);
    store.block_end = moved_mark(store.block_end, at, by);
}

// The window follows the current line by a row at a time; its last row never goes past the
// last line of the store.
void keep_in_view(int& current, int& top, int rows) {
    if (top + rows > MAX_LYRIC_LINES) top = MAX_LYRIC_LINES - rows;
    current = std::min(current, static_cast<int>(MAX_LYRIC_LINES));
    if (current > top + rows - 1) top = current - rows + 1;
    if (current < top) top = current;
    top = std::max(top, 1);
    current = std::max(current, 1);
}

void show_line_number(App& app, int current) {
    screen_color(app.screen, LINE_NUMBER_COLOUR, 0);
    print_at(app.screen, LINE_NUMBER_ROW, LINE_NUMBER_COLUMN,
             message_text(app.messages, MSG_LINE) + format_template("###", current));
    screen_color(app.screen, 7, 0);
}
}  // namespace

void insert_lyric_lines(LyricStore& store, int at, int n) {
    if (!in_store(at) || n < 1) return;
    n = std::min(n, MAX_LYRIC_LINES - at + 1);
    for (int k = MAX_LYRIC_LINES; k >= at + n; --k) {
        store.text[index(k)] = std::move(store.text[index(k - n)]);
        store.time[index(k)] = store.time[index(k - n)];
        store.words[index(k)] = std::move(store.words[index(k - n)]);
    }
    for (int k = at; k < at + n; ++k) {
        store.text[index(k)].clear();
        store.words[index(k)].clear();
    }
    move_marks(store, at, n);
}

void delete_lyric_line(LyricStore& store, int at) {
    if (!in_store(at)) return;
    for (int k = at; k < MAX_LYRIC_LINES; ++k) {
        store.text[index(k)] = std::move(store.text[index(k + 1)]);
        store.time[index(k)] = store.time[index(k + 1)];
        store.words[index(k)] = std::move(store.words[index(k + 1)]);
    }
    store.text[index(MAX_LYRIC_LINES)].clear();
    store.words[index(MAX_LYRIC_LINES)].clear();
    store.time[index(MAX_LYRIC_LINES)] = NO_TIME;
    move_marks(store, at, -1);
}

bool copy_lyric_block(LyricStore& store, int at) {
    if (store.block_start == 0 || store.block_end == 0) return false;
    if (store.block_end < store.block_start) std::swap(store.block_start, store.block_end);
    // Taken before the insertion: a block around `at` is split by it.
    std::vector<std::string> block;
    for (int k = store.block_start; k <= store.block_end; ++k) block.push_back(lyric_text(store, k));
    const int n = static_cast<int>(block.size());
    insert_lyric_lines(store, at, n);
    for (int i = 0; i < n && in_store(at + i); ++i) {
        store.text[index(at + i)] = block[index(i)];
        store.time[index(at + i)] = NO_TIME;
    }
    return true;
}

void edit_lyrics(App& app, LyricStore& store) {
    // The line saying there are no lyrics is no line to edit; a single line of lyrics is.
    if (store.count < 1 || (store.count == 1 && (store.placeholder || trim_right(store.text[1]).empty())))
        lyric_store_clear(store);
    LineEditorState& editor = app.editor;
    const int rows = app.layout.work_rows;
    store.block_start = store.block_end = 0;
    store.count = MAX_LYRIC_LINES;
    // A tail left by an earlier split elsewhere belongs to no line here.
    editor.editor_exit.clear();
    int top = 1;
    int current = 0;
    int shown_top = top;
    app.views.first_line = static_cast<int16_t>(top);
    draw_lyric_window(app, store, app.views.first_line);

    bool changed = false;
    while (true) {
        keep_in_view(current, top, rows);
        if (changed || top != shown_top) {
            app.views.first_line = static_cast<int16_t>(top);
            draw_lyric_window(app, store, app.views.first_line);
            shown_top = top;
        }
        changed = false;
        show_line_number(app, current);
        line_editor(app, static_cast<int16_t>(app.layout.work_top + current - top), LINE_COLUMN, LINE_WIDTH, "",
                    store.text[index(current)]);
        // A word added or taken out leaves the line's word times without their words.
        fit_word_times(store, current);

        // The finished field is drawn grey: a line of the block gets its colours back.
        if (store.block_start <= current && current <= store.block_end) changed = true;
        const std::string exit = editor.editor_exit;
        if (exit == EXIT_ENTER || exit == EXIT_DOWN) {
            ++current;
        } else if (exit == EXIT_UP) {
            --current;
        } else if (exit == EXIT_HOME) {
            current = 1;
            top = 1;
        } else if (exit == EXIT_END) {
            current = std::max<int>(last_lyric_line(store), 1);
            top = current - rows;
        } else if (exit == EXIT_PAGE_UP) {
            top -= rows;
            current = top;
        } else if (exit == EXIT_PAGE_DOWN) {
            top += rows;
            current = top;
        } else if (exit == EXIT_INSERT_LINE) {
            insert_lyric_lines(store, current, 1);
            changed = true;
        } else if (exit == EXIT_DELETE_LINE) {
            delete_lyric_line(store, current);
            changed = true;
        } else if (exit == EXIT_TOP) {
            store.block_start = static_cast<int16_t>(current);
            changed = true;
        } else if (exit == EXIT_BOTTOM) {
            store.block_end = static_cast<int16_t>(current);
            changed = true;
        } else if (exit == EXIT_COPY) {
            if (copy_lyric_block(store, current)) {
                changed = true;
            } else {
                app.dev.display.bell();
            }
        } else if (!exit.empty() && exit[0] == EXIT_SPLIT) {
            // The tail becomes the text of a new line after this one, which the next field
            // starts with. On the last line there is no next one: the tail joins it again.
            ++current;
            insert_lyric_lines(store, current, 1);
            editor.editor_exit = std::string(1, CARRY_TAIL) + exit.substr(1);
            changed = true;
        } else if (exit == EXIT_ESC) {
            break;
        }
    }

    // Cleared before saving, so that a failed save does not leave the marks behind.
    store.block_start = store.block_end = 0;
    app.player.redraw = true;
    save_lyrics(app, store, "");
}
