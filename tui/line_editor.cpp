#include "tui/line_editor.hpp"

#include <algorithm>
#include <cstdlib>

#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"

namespace {
constexpr char KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_CTRL_ENTER = 10, KEY_ENTER = 13, KEY_ESC = 27;
constexpr int TAB_STEP = 8;
// The panel is refreshed about once a second while the field waits.
constexpr double STATUS_INTERVAL_SECONDS = 1.0, TIMING_SLACK_SECONDS = 1e-6;
constexpr int FIELD_FOREGROUND = 15, FIELD_BACKGROUND = 1, DONE_FOREGROUND = 7, DONE_BACKGROUND = 0;

struct Field {
    int16_t row = 1;
    int16_t column = 1;
    int width = 1;  // in columns
    bool padded = false;
    std::string text;
    std::string starting_text;
    int p = 1;  // the cursor's character (grapheme cluster) in the field, 1-based
    bool done = false;
};

// BASIC's LEFT$ and MID$ (from a 1-based position to the end), by characters.
std::string left(const std::string& text, int count) {
    return text.substr(0, cluster_offset(text, static_cast<size_t>(std::max(count, 0))));
}

std::string from(const std::string& text, int position) {
    return text.substr(cluster_offset(text, static_cast<size_t>(std::max(position, 1) - 1)));
}

std::string cut(const std::string& text, int width) { return std::string(cut_to_columns(text, std::max(width, 0))); }

std::string to_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// A key that types: a printable ASCII character, or a character beyond ASCII in UTF-8.
bool printable(const std::string& key) {
    if (key.size() == 1) return key[0] >= 32 && key[0] <= 126;
    return !key.empty() && key[0] != '\0' && is_valid_utf8(key);
}

// The column (0-based, from the field's start) of the cursor at character `p`: past the end of
// the text each position is one blank wide.
int cursor_offset(const Field& f, int p) {
    const size_t count = cluster_count(f.text);
    const int before = std::max(p - 1, 0);
    if (static_cast<size_t>(before) <= count) return text_columns(left(f.text, before));
    return text_columns(f.text) + before - static_cast<int>(count);
}

// The last character the cursor may stand on: its column still inside the field.
int last_position(const Field& f) {
    int p = 1;
    while (cursor_offset(f, p + 1) < f.width) ++p;
    return p;
}

int clamp_position(const Field& f, int p) { return std::clamp(p, 1, last_position(f)); }

// A padded field always holds exactly its width in columns.
void settle(Field& f) {
    f.text = cut(f.text, f.width);
    if (f.padded) f.text = fit_to_columns(f.text, f.width);
    f.p = clamp_position(f, f.p);
}

void draw_field(App& app, const Field& f, int foreground, int background) {
    mouse_hide(app);
    app.screen.cursor_visible = false;
    screen_color(app.screen, foreground, background);
    // The field never runs onto the next row.
    const int room = SCREEN_COLUMNS - f.column + 1;
    print_at(app.screen, f.row, f.column, fit_to_columns(f.text, std::min(f.width, std::max(room, 0))));
    mouse_show(app);
}

void place_cursor(App& app, const Field& f) {
    TextScreen& screen = app.screen;
    screen_locate(screen, f.row, std::min<int>(f.column + cursor_offset(f, f.p), SCREEN_COLUMNS));
    screen.cursor_visible = true;
    screen.cursor_shape = app.editor.insert_mode ? CURSOR_BLOCK : CURSOR_LINE;
}

// Types `piece` at the cursor as one insertion (or overwrite of the character there). A
// combining mark typed after its letter joins it, and the text is kept in NFC.
void type_at_cursor(App& app, Field& f, const std::string& piece) {
    if (piece.empty()) return;
    const int rest = app.editor.insert_mode ? f.p : f.p + 1;
    const std::string before = left(f.text, f.p - 1);
    const std::string typed = to_nfc(before + piece);
    f.text = typed + from(f.text, rest);
    f.p += static_cast<int>(cluster_count(typed)) - static_cast<int>(cluster_count(before));
    settle(f);
}

void end_with(Field& f, LineEditorState& state, std::string_view code) {
    state.editor_exit = std::string(code);
    f.done = true;
}

void character_key(App& app, Field& f, const std::string& key) {
    LineEditorState& state = app.editor;
    const char c = key.size() == 1 ? key[0] : '\0';
    switch (c) {
        case KEY_BACKSPACE:
            if (f.p > 1) {
                f.text = left(f.text, f.p - 2) + from(f.text, f.p) + " ";
                --f.p;
            } else {
                f.text.clear();
            }
            break;
        case KEY_TAB: f.p = clamp_position(f, f.p + TAB_STEP); return;
        case KEY_ENTER: end_with(f, state, EXIT_ENTER); return;
        case KEY_ESC: end_with(f, state, EXIT_ESC); return;
        case KEY_CTRL_ENTER:
            state.editor_exit = std::string(1, EXIT_SPLIT) + from(f.text, f.p);
            f.text = left(f.text, f.p - 1);
            f.done = true;
            return;
        default:
            if (!printable(key)) return;
            type_at_cursor(app, f, key);
            return;
    }
    settle(f);
}

void extended_key_action(App& app, Field& f, int scan_code) {
    LineEditorState& state = app.editor;
    switch (scan_code) {
        case SCAN_DELETE: f.text = left(f.text, f.p - 1) + from(f.text, f.p + 1) + " "; break;
        case SCAN_SHIFT_TAB: f.p = std::max(f.p - TAB_STEP, 1); return;
        case SCAN_LEFT: f.p = std::max(f.p - 1, 1); return;
        case SCAN_RIGHT: f.p = clamp_position(f, f.p + 1); return;
        case SCAN_CTRL_LEFT: f.p = 1; return;
        case SCAN_CTRL_RIGHT: f.p = clamp_position(f, static_cast<int>(cluster_count(trim_right(f.text))) + 1); return;
        case SCAN_INSERT: state.insert_mode = static_cast<int16_t>(1 - state.insert_mode); return;
        case SCAN_ALT_U: f.text = to_upper(f.text); break;
        case SCAN_ALT_L: f.text = to_lower(f.text); break;
        case SCAN_CTRL_END:
            f.text.clear();
            f.p = 1;
            break;
        case SCAN_CTRL_HOME:
            f.text = f.starting_text;
            f.p = 1;
            break;
        case SCAN_CTRL_PAGE_UP: state.clipboard = f.text; return;
        case SCAN_CTRL_PAGE_DOWN:
            f.text = state.clipboard;
            f.p = 1;
            break;
        case SCAN_ALT_V: type_at_cursor(app, f, trim_right(state.clipboard)); return;
        case SCAN_ALT_UP:
        case SCAN_ALT_LEFT:
        case SCAN_ALT_RIGHT:
        case SCAN_ALT_DOWN:
            // Moves the playing disc without leaving the field.
            if (app.hooks.nudge_transport) app.hooks.nudge_transport(app, scan_code);
            pass_status(app);
            return;
        case SCAN_UP: end_with(f, state, EXIT_UP); return;
        case SCAN_DOWN: end_with(f, state, EXIT_DOWN); return;
        case SCAN_HOME: end_with(f, state, EXIT_HOME); return;
        case SCAN_END: end_with(f, state, EXIT_END); return;
        case SCAN_PAGE_UP: end_with(f, state, EXIT_PAGE_UP); return;
        case SCAN_PAGE_DOWN: end_with(f, state, EXIT_PAGE_DOWN); return;
        case SCAN_ALT_D: end_with(f, state, EXIT_DELETE_LINE); return;
        case SCAN_ALT_I: end_with(f, state, EXIT_INSERT_LINE); return;
        case SCAN_ALT_T: end_with(f, state, EXIT_TOP); return;
        case SCAN_ALT_B: end_with(f, state, EXIT_BOTTOM); return;
        case SCAN_ALT_C: end_with(f, state, EXIT_COPY); return;
        default: return;
    }
    settle(f);
}

void handle_key(App& app, Field& f, const std::string& key) {
    if (key.size() == 2 && key[0] == '\0') extended_key_action(app, f, static_cast<unsigned char>(key[1]));
    else character_key(app, f, key);
}
}  // namespace

std::string padded_field_text(std::string_view text, int16_t width) {
    const size_t first = text.find_first_not_of(' ');
    return fit_to_columns(first == std::string_view::npos ? std::string_view{} : text.substr(first),
                          std::max<int16_t>(width, 0));
}

std::string line_editor(App& app, int16_t row, int16_t& column, int16_t width, std::string_view prompt,
                        std::string& text) {
    LineEditorState& state = app.editor;
    mouse_hide(app);
    // Also when a key's command throws out of the editor.
    struct TextEntry {
        InputDevice& input;
        explicit TextEntry(InputDevice& device) : input(device) { input.set_text_entry(true); }
        ~TextEntry() { input.set_text_entry(false); }
        TextEntry(const TextEntry&) = delete;
        TextEntry& operator=(const TextEntry&) = delete;
    } text_entry(app.dev.input);
    if (!state.editor_exit.empty() && state.editor_exit[0] == CARRY_TAIL) text += state.editor_exit.substr(1);
    state.editor_exit.clear();

    Field f;
    f.row = row;
    f.width = std::max<int>(width, 1);
    f.padded = column > 0;
    f.text = f.padded ? padded_field_text(text, static_cast<int16_t>(f.width)) : text;
    column = static_cast<int16_t>(std::abs(column));
    print_at(app.screen, row, column, prompt);
    column = static_cast<int16_t>(std::min(column + text_columns(prompt), static_cast<int>(SCREEN_COLUMNS)));
    f.column = column;
    f.starting_text = f.text;
    draw_field(app, f, FIELD_FOREGROUND, FIELD_BACKGROUND);

    // The first wait finds the refresh overdue.
    double status_due_at = app.dev.clock.now() - STATUS_INTERVAL_SECONDS;
    while (!f.done) {
        const double now = app.dev.clock.now();
        if (now >= status_due_at - TIMING_SLACK_SECONDS) {
            pass_status(app);
            status_due_at = now + STATUS_INTERVAL_SECONDS;
        }
        place_cursor(app, f);
        const std::string key = poll_key(app);
        if (key.empty()) {
            // Waits until a key comes or the next panel refresh is due.
            idle_wait(app, std::max(status_due_at - app.dev.clock.now(), PASS_WAIT_SECONDS));
            continue;
        }
        const std::string before = f.text;
        handle_key(app, f, key);
        if (f.text != before) draw_field(app, f, FIELD_FOREGROUND, FIELD_BACKGROUND);
    }

    f.text = trim_right(f.text);
    draw_field(app, f, DONE_FOREGROUND, DONE_BACKGROUND);
    app.screen.cursor_visible = false;
    text = f.text;
    return text;
}

std::string line_editor(App& app, int16_t row, int column, int16_t width, std::string_view prompt,
                        std::string& text) {
    auto resolved = static_cast<int16_t>(column);
    return line_editor(app, row, resolved, width, prompt, text);
}
