#include "views/large_title_view.hpp"

#include <algorithm>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "tui/draw.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr int TRACK_TITLE_COLOUR = 4, DISC_TITLE_COLOUR = 5;

void draw_title(App& app, int colour, std::string_view title) {
    if (!view_changed(app.player)) return;
    screen_color(app.screen, colour, 0);
    draw_large_text_box(app, title);
    screen_color(app.screen, 7, 0);
}
}  // namespace

void draw_large_text_box(App& app, std::string_view text) {
    const ScreenLayout& layout = app.layout;
    big_text(app.screen, app.font, layout.work_top, 1, 80, layout.work_top + layout.work_rows - 2, text);
}

void draw_large_track_title(App& app) {
    const auto& titles = app.disc.track_titles;
    const int track = std::clamp<int>(app.player.current_track, 0, static_cast<int>(titles.size()) - 1);
    draw_title(app, TRACK_TITLE_COLOUR, titles[static_cast<size_t>(track)]);
}

void draw_large_disc_title(App& app) { draw_title(app, DISC_TITLE_COLOUR, app.disc.disc_title); }
