#include "views/track_list_view.hpp"

#include <algorithm>

#include "platform/system/unicode_text.hpp"
#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "core/view_state.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr int NUMBER_COLOUR = 15, USE_MARK_COLOUR = 3, LYRIC_MARK_COLOUR = 12;

int32_t track_start(const App& app, int16_t track) { return app.player.toc.entries[static_cast<size_t>(track)].start; }


std::string use_mark(const App& app, int16_t track) {
    if (!app.playlist.programmed) return " ";
    const int16_t uses = app.playlist.track_uses[static_cast<size_t>(track)];
    return uses == 1 ? "+" : (uses > 1 ? "*" : " ");
}

}  // namespace

int16_t listed_tracks(const App& app) {
    int n = std::min<int>(app.player.track_count, toc_track_count(app.player.toc));
    n = std::min<int>(n, static_cast<int>(app.disc.track_titles.size()) - 1);
    return static_cast<int16_t>(std::max(n, 0));
}

int16_t track_list_first_line_for(const App& app, int16_t track) {
    const int16_t n = listed_tracks(app), rows = app.layout.work_rows;
    int first = 1;
    if (n > rows) first = track - rows / 2;
    if (first < 1) first = 1;
    if (n > rows && first + rows > n) first = n - rows + 1;
    return static_cast<int16_t>(first);
}

int16_t track_list_first_line(const App& app) { return track_list_first_line_for(app, app.player.current_track); }

void draw_track_rows(App& app, int16_t first_line) {
    const int16_t n = listed_tracks(app);
    for (int16_t r = 0; r < app.layout.work_rows; ++r) {
        const auto row = static_cast<int16_t>(app.layout.work_top + r);
        const auto track = static_cast<int16_t>(first_line + r);
        if (track > n) {
            screen_color(app.screen, 7, 0);
            print_at(app.screen, row, 1, BLANK_LINE);
        } else {
            draw_track_line(app, track, row);
        }
    }
    if (n > app.layout.work_rows) draw_scroll_arrows(app);
}

std::string track_time_text(const App& app, int16_t track) {
    if (track < 1 || track > listed_tracks(app)) return std::string(6, ' ');
    const int32_t start = track_start(app, track);
    int32_t value = track_end_frame(app, track) - start;
    const int16_t mode = app.player.time_display;
    if (mode == 3 || mode == 6) value = start;
    if (mode == 4) value = disc_end(app) - start;
    if (mode == 5 || mode == 6) return format_template("######", value);
    int16_t minutes = 0, seconds = 0, frames = 0;
    frames_to_msf(value, minutes, seconds, frames);
    return " " + format_mm_ss(minutes, seconds);
}

void draw_track_line(App& app, int16_t track, int16_t row) {
    if (track < 1 || track > listed_tracks(app)) return;
    TextScreen& screen = app.screen;
    const bool current = track == app.player.current_track;
    screen_color(screen, NUMBER_COLOUR, 0);
    print_at(screen, row, 1, format_template("###.", track));
    const std::string mark = use_mark(app, track);
    if (mark != " ") screen_foreground(screen, USE_MARK_COLOUR);
    print_at(screen, row, 5, mark);
    screen_foreground(screen, current ? 15 : 7);
    print_at(screen, row, 6, track_time_text(app, track));
    const bool lyrics = app.disc.has_lyrics[static_cast<size_t>(track)] != 0;
    if (lyrics) screen_foreground(screen, LYRIC_MARK_COLOUR);
    print_at(screen, row, 12, lyrics ? " * " : " - ");
    const std::string title = fit_to_columns(app.disc.track_titles[static_cast<size_t>(track)], TRACK_TITLE_WIDTH);
    screen_foreground(screen, current ? 14 : 7);
    print_at(screen, row, TRACK_TITLE_COLUMN, title);
    screen_color(screen, 7, 0);
}

void draw_track_list(App& app, ViewState& views) {
    const PlayerState& p = app.player;
    if (!view_changed(p) && views.shown_time_display == p.time_display) return;
    views.shown_time_display = p.time_display;
    views.first_line = track_list_first_line(app);
    draw_track_rows(app, views.first_line);
}
