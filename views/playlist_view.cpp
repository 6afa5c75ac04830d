#include "views/playlist_view.hpp"

#include <algorithm>
#include <string>

#include "platform/system/unicode_text.hpp"
#include "platform/system/cp437.hpp"
#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr uint8_t CELL_BAR = 220;  // lower half block
constexpr int CELL_WIDTH = 4, CELL_PITCH = 5, CELL_HEIGHT = 2, GRID_LEFT = 4;
constexpr int CELL_CURRENT = 4, CELL_LISTED = 1, CELL_EMPTY = 0, MARKER_COLOUR = 14;
constexpr size_t HINT_WIDTH = 70;

int cell_top(const App& app, int k) { return app.layout.work_top + CELL_HEIGHT * ((k - 1) / GRID_CELLS_PER_LINE); }
int cell_left(int k) { return GRID_LEFT + CELL_PITCH * ((k - 1) % GRID_CELLS_PER_LINE); }

bool has_lyrics(const App& app, int16_t track) {
    return track >= 1 && static_cast<size_t>(track) < app.disc.has_lyrics.size() &&
           app.disc.has_lyrics[static_cast<size_t>(track)] != 0;
}

// A number of 0 (a pause, or no step) leaves the cell without number and lyric dot.
void draw_cell(App& app, int k, int16_t number, int colour, bool marked) {
    const int top = cell_top(app, k), left = cell_left(k);
    screen_color(app.screen, marked ? MARKER_COLOUR : colour, 0);
    print_at(app.screen, static_cast<int16_t>(top), left, cp437_glyph(CELL_BAR, CELL_WIDTH));
    std::string label = "    ";
    if (number > 0) label = format_template("###", number) + (has_lyrics(app, number) ? "." : " ");
    screen_color(app.screen, 15, colour);
    print_at(app.screen, static_cast<int16_t>(top + 1), left, label);
}

// The cells past the last one drawn, up to the last that fits above the hint: blank, so that a
// shorter list leaves nothing of a longer one behind.
void blank_cells_after(App& app, int drawn) {
    const int lines = std::max(0, (app.layout.work_rows - 2) / CELL_HEIGHT);
    screen_color(app.screen, 7, 0);
    for (int k = drawn + 1; k <= lines * GRID_CELLS_PER_LINE; ++k) {
        for (int row = 0; row < CELL_HEIGHT; ++row)
            print_at(app.screen, static_cast<int16_t>(cell_top(app, k) + row), cell_left(k), std::string(CELL_WIDTH, ' '));
    }
}

int hint_row(const App& app) { return app.layout.work_top + app.layout.work_rows - 2; }

// BASIC's STR$: a blank for the sign of a positive number, no trailing blank.
std::string signed_number(int value) { return trim_right(number_text(value)); }

void draw_hint(App& app) {
    const PlayList& list = app.playlist;
    std::string hint;
    if (list.marker > list.step_count || list.marker < 1 || static_cast<size_t>(list.marker) >= list.steps.size()) {
        hint = message_text(app.messages, 84);
    } else {
        const int16_t track = list.steps[static_cast<size_t>(list.marker)];
        const bool valid = track >= 0 && static_cast<size_t>(track) < app.disc.track_titles.size();
        hint = message_text(app.messages, 85) + signed_number(list.marker) + "; " +
               (valid ? app.disc.track_titles[static_cast<size_t>(track)] : std::string());
        if (track == 0) hint += message_text(app.messages, 86);
    }
    hint = fit_to_columns(hint, HINT_WIDTH);
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(hint_row(app)), GRID_LEFT, hint);
}
}  // namespace

void draw_playlist_grid(App& app) {
    const PlayerState& p = app.player;
    const PlayList& list = app.playlist;
    if (!view_changed(p)) return;
    app.dev.input.show_mouse(false);
    if (!list.programmed) {
        for (int16_t track = 1; track <= p.track_count; ++track)
            draw_cell(app, track, track, track == p.current_track ? CELL_CURRENT : CELL_LISTED, false);
        blank_cells_after(app, std::max<int>(p.track_count, 0));
        screen_color(app.screen, 7, 0);
        print_at(app.screen, static_cast<int16_t>(hint_row(app)), GRID_LEFT, std::string(HINT_WIDTH, ' '));
    } else {
        const int count = std::min<int>(list.step_count, static_cast<int>(list.steps.size()) - 1);
        for (int k = 1; k <= count + 2; ++k) {
            const bool listed = k <= count;
            const int colour = !listed ? CELL_EMPTY : (k == list.current_step ? CELL_CURRENT : CELL_LISTED);
            const int16_t number = listed ? list.steps[static_cast<size_t>(k)] : int16_t{0};
            draw_cell(app, k, number, colour, k == list.marker);
        }
        blank_cells_after(app, count + 2);
        draw_hint(app);
    }
    draw_scroll_arrows(app);
    screen_color(app.screen, 7, 0);
    app.dev.input.show_mouse(true);
}

int16_t playlist_cell_at(const App& app, int row, int column) {
    const int line_row = row - app.layout.work_top, column_offset = column - GRID_LEFT;
    if (line_row < 0 || line_row >= app.layout.work_rows || column_offset < 0) return 0;
    if (column_offset % CELL_PITCH >= CELL_WIDTH || column_offset / CELL_PITCH >= GRID_CELLS_PER_LINE) return 0;
    return static_cast<int16_t>(line_row / CELL_HEIGHT * GRID_CELLS_PER_LINE + column_offset / CELL_PITCH + 1);
}
