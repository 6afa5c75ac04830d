#include "views/title_editor.hpp"

#include <algorithm>
#include <string>

#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "core/screen_layout.hpp"
#include "library/disc_info.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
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

void draw_titles_from(App& app, int16_t first) {
    app.views.first_line = first;
    draw_track_rows(app, first);
}
}  // namespace

void edit_disc_title(App& app) { edit_title(app, app.disc.disc_title, DISC_TITLE_ROW, TITLE_COLUMN); }

void edit_track_title(App& app) {
    const int16_t track = app.player.current_track;
    if (track < 1 || track > listed_tracks(app)) return;
    edit_title(app, app.disc.track_titles[static_cast<size_t>(track)], TRACK_TITLE_ROW, TITLE_COLUMN);
}

void edit_titles(App& app, int16_t first_line) {
    const int16_t n = listed_tracks(app), half_page = static_cast<int16_t>(app.layout.work_rows / 2);
    int line = first_line;
    while (true) {
        line = std::clamp<int>(line, 0, n);
        const int16_t first = track_list_first_line_for(app, static_cast<int16_t>(line));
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
