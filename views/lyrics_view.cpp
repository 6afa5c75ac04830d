#include "views/lyrics_view.hpp"

#include "platform/system/unicode_text.hpp"
#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "core/screen_layout.hpp"
#include "core/track_bounds.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "views/karaoke_view.hpp"

namespace {
constexpr uint8_t MARKER_BLOCK = 254, MARKER_ARROW = 16;
constexpr int REACHED_COLOUR = 14;
constexpr size_t PAGE_TEXT_WIDTH = 78;
// Frames left from which the marker warns in yellow, and below which in green.
constexpr int32_t MARKER_SECOND = 75, MARKER_SOON = 20;

std::string page_text(std::string_view text) {
    return fit_to_columns(strip_hyphens(text), PAGE_TEXT_WIDTH);
}

void print_line(TextScreen& screen, int row, int colour, std::string_view prefix, std::string_view text) {
    screen_color(screen, colour, 0);
    print_at(screen, static_cast<int16_t>(row), 1, std::string(prefix) + page_text(text));
}
}  // namespace

bool read_lyric_position(App& app) {
    PlayerState& p = app.player;
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    p.track_offset = p.position.disc_frames - p.track_start;
    return p.position.track == p.current_track;
}

int32_t frames_to_next_line(const App& app, const LyricStore& store, const LyricView& view) {
    return lyric_time(store, view.lyric_line + 1) - app.player.track_offset;
}

void draw_countdown_marker(TextScreen& screen, int row, int32_t frames_left) {
    if (frames_left <= 0) return;
    const bool soon = frames_left < MARKER_SOON;
    screen_color(screen, frames_left > MARKER_SECOND ? 4 : (soon ? 10 : 14), 0);
    screen_locate(screen, row, 1);
    screen_put_char(screen, soon ? MARKER_ARROW : MARKER_BLOCK);
    screen_color(screen, 7, 0);
}

void find_lyric_line(App& app, const LyricStore& store, LyricView& view) {
    PlayerState& p = app.player;
    screen_color(app.screen, 7, 0);
    view.lyric_line = 0;
    app.views.first_line = 1;
    // The catalog's entries carry time 0: there is no position to follow.
    if (lyric_time(store, 1) == 0) return;
    update_track_bounds(app);
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
    p.track_offset = p.position.disc_frames - p.track_start;
    while (lyric_time(store, view.lyric_line + 1) <= p.track_offset) ++view.lyric_line;
    app.views.first_line = view.lyric_line;
}

void resync_lyrics(App& app, const LyricStore& store, LyricView& view) {
    if (store.count == 0) return;
    find_lyric_line(app, store, view);
    view.page_top = view.lyric_line;
    request_refresh(app);
    const int16_t mode = app.player.display_mode;
    if (mode != MODE_LYRICS && mode != MODE_KARAOKE) return;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    if (mode == MODE_LYRICS) {
        draw_lyrics_view(app, store, view);
    } else {
        draw_karaoke_view(app, store, view);
    }
}

void draw_lyrics_page(App& app, const LyricStore& store, const LyricView& view) {
    const ScreenLayout& layout = app.layout;
    screen_color(app.screen, 7, 0);
    for (int i = 0; i < layout.work_rows; ++i) {
        const int j = app.views.first_line + i;
        const int row = layout.work_top + i;
        if (j > store.count) {
            screen_color(app.screen, 7, 0);
            print_at(app.screen, static_cast<int16_t>(row), 1, BLANK_LINE);
            continue;
        }
        const char* prefix = lyric_time(store, j) == NO_TIME ? ". " : "  ";
        print_line(app.screen, row, j <= view.lyric_line ? REACHED_COLOUR : 7, prefix, lyric_text(store, j));
    }
    screen_color(app.screen, 7, 0);
}

void draw_lyrics_view(App& app, const LyricStore& store, LyricView& view) {
    PlayerState& p = app.player;
    const ScreenLayout& layout = app.layout;
    if (p.play_active == 0) return;
    if (view.lyric_line == LYRIC_RESYNC) {
        resync_lyrics(app, store, view);
        return;
    }
    if (p.redraw) {
        app.views.first_line = view.page_top;
        draw_lyrics_page(app, store, view);
    }
    if (view.lyric_line < 0) return;
    // A new page begins with the line just reached, when it nears the bottom or stands above
    // the page (after A-B repeat went back).
    if (view.lyric_line - view.page_top > layout.work_rows - 2 || view.lyric_line < view.page_top) {
        view.page_top = view.lyric_line;
        app.views.first_line = view.page_top;
        draw_lyrics_page(app, store, view);
    }
    if (!read_lyric_position(app)) return;
    const int row = layout.work_top - view.page_top + view.lyric_line + 1;
    const int32_t left = frames_to_next_line(app, store, view);
    if (left > 0) {
        draw_countdown_marker(app.screen, row, left);
        return;
    }
    ++view.lyric_line;
    print_line(app.screen, row, REACHED_COLOUR, "  ", lyric_text(store, view.lyric_line));
    screen_color(app.screen, 7, 0);
}

void lyrics_mode_change(LyricStore& store, LyricView& view, int16_t mode) {
    if (mode != MODE_LYRICS && mode != MODE_KARAOKE) {
        view.lyric_line = LYRIC_RESYNC;
    } else if (store.lyrics_track == LYRICS_CATALOG) {
        store.lyrics_track = LYRICS_RELOAD;
    }
}

void rewind_lyrics(LyricView& view, int16_t a_lyric_line) {
    if (a_lyric_line > 0) view.lyric_line = static_cast<int16_t>(a_lyric_line - 1);
}
