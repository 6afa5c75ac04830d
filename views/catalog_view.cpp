#include "views/catalog_view.hpp"

#include <algorithm>

#include "platform/system/unicode_text.hpp"
#include "core/app.hpp"
#include "library/catalog.hpp"
#include "lyrics/lyric_store.hpp"
#include "tui/draw.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr uint8_t SORT_MARK = 16;  // ►
constexpr int16_t NOTE_COLOUR = 12;
constexpr size_t NOTE_WIDTH = 77;
}  // namespace

void draw_catalog_view(App& app) {
    PlayerState& p = app.player;
    CatalogState& catalog = app.catalog;
    if (!p.redraw || catalog.first_line == p.drawn_top) return;
    if (app.lyrics.lyrics_track != LYRICS_CATALOG) scan_catalog(app);
    draw_lyric_window(app, app.lyrics, catalog.first_line);
    p.drawn_top = catalog.first_line;
    screen_color(app.screen, 14, 0);
    screen_locate(app.screen, app.layout.work_top, catalog.sort_column + 1);
    screen_put_char(app.screen, SORT_MARK);
    // A folder that is gone, or names that are no files, are told below the last entry.
    const int free_row = app.layout.work_top + app.lyrics.count - catalog.first_line + 1;
    if (!catalog.problem.empty() && free_row < app.layout.work_top + app.layout.work_rows) {
        screen_color(app.screen, NOTE_COLOUR, 0);
        print_at(app.screen, static_cast<int16_t>(std::max<int>(free_row, app.layout.work_top)), 3,
                 std::string(cut_to_columns(catalog.problem, NOTE_WIDTH)));
    }
    screen_color(app.screen, 7, 0);
    draw_scroll_arrows(app);
}
