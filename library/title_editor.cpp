#include "library/title_editor.hpp"

#include <algorithm>
#include <string>

#include "cdrom/disc.hpp"
#include "library/disc_info.hpp"
#include "player/app.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
#include "tui/screen_layout.hpp"
#include "tui/text.hpp"
#include "views/track_list_view.hpp"
#include "views/view_framework.hpp"

namespace {
constexpr int16_t TITLE_COLUMN = 8, DISC_TITLE_ROW = 1, TRACK_TITLE_ROW = 2;

// Only a changed field replaces the title: a title longer than the field, or one with leading
// blanks, that is merely passed over keeps its full text.
void edit_title(App& app, std::string& title, int16_t row, int16_t column) {
    const std::string unchanged = trim_right(padded_field_text(title, TITLE_EDIT_WIDTH));
    std::string text = title;
    line_editor(app, row, column, TITLE_EDIT_WIDTH, "", text);
    if (text != unchanged) title = text;
}

int16_t titled_tracks(const App& app) {
    const int n = std::min<int>({app.player.track_count, toc_track_count(app.player.toc),
                                 static_cast<int>(app.disc.track_titles.size()) - 1});
    return static_cast<int16_t>(std::max(n, 0));
}

// The first line of the track list that puts `track` in the middle of the work area.
int16_t first_line_centring(const App& app, int16_t track) {
    const int n = titled_tracks(app), rows = app.layout.work_rows;
    if (n <= rows) return 1;
    return static_cast<int16_t>(std::clamp(track - rows / 2, 1, n - rows + 1));
}

void draw_titles_from(App& app, int16_t first) {
    const int16_t n = titled_tracks(app);
    app.views.first_line = first;
    for (int16_t r = 0; r < app.layout.work_rows; ++r) {
        const auto row = static_cast<int16_t>(app.layout.work_top + r);
        const auto track = static_cast<int16_t>(first + r);
        if (track <= n) {
            draw_track_line(app, track, row);
            continue;
        }
        screen_color(app.screen, 7, 0);
        print_at(app.screen, row, 1, BLANK_LINE);
    }
    if (n > app.layout.work_rows) draw_scroll_arrows(app);
}
}  // namespace

void edit_disc_title(App& app) { edit_title(app, app.disc.disc_title, DISC_TITLE_ROW, TITLE_COLUMN); }

void edit_track_title(App& app) {
    const int16_t track = app.player.current_track;
    if (track < 1 || track > titled_tracks(app)) return;
    edit_title(app, app.disc.track_titles[static_cast<size_t>(track)], TRACK_TITLE_ROW, TITLE_COLUMN);
}

void edit_titles(App& app, int16_t first_line) {
    const int16_t n = titled_tracks(app), half_page = static_cast<int16_t>(app.layout.work_rows / 2);
    int line = first_line;
    while (true) {
        line = std::clamp<int>(line, 0, n);
        const int16_t first = first_line_centring(app, static_cast<int16_t>(line));
        draw_titles_from(app, first);
        if (line == 0) {
            edit_disc_title(app);
        } else {
            const auto row = static_cast<int16_t>(app.layout.work_top + line - first);
            edit_title(app, app.disc.track_titles[static_cast<size_t>(line)], row, TRACK_TITLE_COLUMN);
        }
        const std::string& exit = app.editor.editor_exit;
        if (exit == EXIT_UP) {
            --line;
        } else if (exit == EXIT_DOWN || exit == EXIT_ENTER) {
            ++line;
        } else if (exit == EXIT_HOME) {
            line = 1;
        } else if (exit == EXIT_END) {
            line = n;
        } else if (exit == EXIT_PAGE_UP) {
            line -= half_page;
        } else if (exit == EXIT_PAGE_DOWN) {
            line += half_page;
        } else if (exit == EXIT_ESC) {
            write_disc_info_file(app);
            request_refresh(app);
            return;
        }
    }
}
