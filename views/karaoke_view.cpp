#include "views/karaoke_view.hpp"

#include <string>

#include "platform/system/unicode_text.hpp"
#include "config/settings.hpp"
#include "core/app.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "tui/draw.hpp"
#include "tui/text.hpp"
#include "views/lyrics_view.hpp"

namespace {
constexpr size_t NEXT_LINE_WIDTH = 77;
// A line of just "." clears the large text, so a pause in the song can be shown.
constexpr std::string_view CLEAR_LINE = ".";
// The words sung so far, as the lyrics page shows the lines reached.
constexpr int SUNG_COLOUR = 14, SUNG_ON_YELLOW = 15;

// The large line as it stands `track_offset` into the track: its words up to the one being
// sung in the highlight colour. Lines without word times are drawn as they always were.
void draw_sung_line(App& app, const LyricStore& store, LyricView& view, int16_t line) {
    const std::string& text = lyric_text(store, line);
    const size_t sung = words_sung(store, line, app.player.track_offset);
    view.sung_line = line_word_times(store, line).empty() ? 0 : line;
    view.words_shown = static_cast<int16_t>(sung);
    draw_karaoke_line(app, text, sung_length(text, sung));
}

// Between lines: a word whose time has come turns to the highlight colour on this pass.
void sing_words(App& app, const LyricStore& store, LyricView& view) {
    if (view.sung_line <= 0) return;
    const size_t sung = words_sung(store, view.sung_line, app.player.track_offset);
    if (static_cast<int16_t>(sung) == view.words_shown) return;
    draw_sung_line(app, store, view, view.sung_line);
}
}  // namespace

int karaoke_sung_colour(const App& app) {
    return setting(app.settings, SET_KTEXT) == SUNG_COLOUR ? SUNG_ON_YELLOW : SUNG_COLOUR;
}

void draw_karaoke_line(App& app, std::string_view text, size_t sung) {
    const ScreenLayout& layout = app.layout;
    const std::string shown = strip_hyphens(text);
    const size_t lit = std::min(sung, shown.size());
    screen_color(app.screen, setting(app.settings, SET_KTEXT), setting(app.settings, SET_KBACK));
    big_text_lit(app.screen, app.font, layout.work_top, 1, 80, layout.work_top + layout.work_rows - 2,
                 shown, lit, karaoke_sung_colour(app));
    screen_color(app.screen, 7, 0);
}

void draw_karaoke_view(App& app, const LyricStore& store, LyricView& view) {
    const PlayerState& p = app.player;
    const ScreenLayout& layout = app.layout;
    if (p.play_active == 0) return;
    if (view.lyric_line == LYRIC_RESYNC) {
        // Another track, position or lyrics: the line whose words were sung is gone.
        view.sung_line = 0;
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
            sing_words(app, store, view);
            return;
        }
        ++view.lyric_line;
    }
    const std::string next = fit_to_columns(strip_hyphens(lyric_text(store, view.lyric_line + 1)), NEXT_LINE_WIDTH);
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(bottom), 3, next);
    const std::string& text = lyric_text(store, view.lyric_line);
    // An empty line leaves the previous line standing.
    if (text.empty()) {
        sing_words(app, store, view);
        return;
    }
    if (text == CLEAR_LINE) {
        view.sung_line = 0;
        draw_karaoke_line(app, std::string_view());
        return;
    }
    draw_sung_line(app, store, view, view.lyric_line);
}
