#include "views/karaoke_view.hpp"

#include <string>

#include "config/settings.hpp"
#include "core/app.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "views/lyrics_view.hpp"

namespace {
constexpr size_t NEXT_LINE_WIDTH = 77;
// A line of just "." clears the large text, so a pause in the song can be shown.
constexpr std::string_view CLEAR_LINE = ".";
}  // namespace

void draw_karaoke_line(App& app, std::string_view text) {
    const ScreenLayout& layout = app.layout;
    screen_color(app.screen, setting(app.settings, SET_KTEXT), setting(app.settings, SET_KBACK));
    big_text(app.screen, app.font, layout.work_top, 1, 80, layout.work_top + layout.work_rows - 2, strip_hyphens(text));
    screen_color(app.screen, 7, 0);
}

void draw_karaoke_view(App& app, const LyricStore& store, LyricView& view) {
    const PlayerState& p = app.player;
    const ScreenLayout& layout = app.layout;
    if (p.play_active == 0) return;
    if (view.lyric_line == LYRIC_RESYNC) {
        resync_lyrics(app, store, view);
        return;
    }
    const int bottom = layout.work_top + layout.work_rows - 1;
    if (!p.redraw) {
        if (view.lyric_line < 0) return;
        if (view.lyric_line - view.page_top > layout.work_rows - 2 || view.lyric_line < view.page_top)
            view.page_top = view.lyric_line;
        if (!read_lyric_position(app)) return;
        const int32_t left = frames_to_next_line(app, store, view);
        if (left > 0) {
            draw_countdown_marker(app.screen, bottom, left);
            return;
        }
        ++view.lyric_line;
    }
    std::string next = strip_hyphens(lyric_text(store, view.lyric_line + 1)).substr(0, NEXT_LINE_WIDTH);
    next.resize(NEXT_LINE_WIDTH, ' ');
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(bottom), 3, next);
    const std::string& text = lyric_text(store, view.lyric_line);
    // An empty line leaves the previous line standing.
    if (text.empty()) return;
    draw_karaoke_line(app, text == CLEAR_LINE ? std::string_view() : std::string_view(text));
}
