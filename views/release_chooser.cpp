#include "views/release_chooser.hpp"

#include <algorithm>
#include <string>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "library/disc_titles.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/unicode_text.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr const char* CHOOSER_HEADING = "$Several releases match this disc.#  @Up#/@Down#, @Enter# to choose, @Esc# for none";
constexpr const char* CHOOSER_COLUMNS = "    Title                          Artist               Year Ctr Format";
constexpr char KEY_ENTER = 13, KEY_ESC = 27;
constexpr size_t MIN_TITLE_WIDTH = 8;
constexpr int TITLE_WIDTH = 30, ARTIST_WIDTH = 20, YEAR_WIDTH = 4, COUNTRY_WIDTH = 3, FORMAT_WIDTH = 10;

std::string field(const std::string& utf8, size_t width) {
    return fit_to_columns(record_text(utf8, width), static_cast<int>(width));
}

// The title, and for a set the disc that matched: "Set (Disc 2 of 2: The Rarities)". The
// disc matters more than the end of a long title.
std::string title_field(const ReleaseChoice& release) {
    if (release.disc_count <= 1) return field(release.titles.disc.title, TITLE_WIDTH);
    std::string disc = "Disc " + std::to_string(release.disc_number) + " of " + std::to_string(release.disc_count);
    if (!release.medium_title.empty()) disc += ": " + release.medium_title;
    const auto width = static_cast<size_t>(TITLE_WIDTH);
    const std::string suffix = " " + record_text("(" + disc, width - MIN_TITLE_WIDTH - 2) + ")";
    std::string text = record_text(release.titles.disc.title, width - suffix.size()) + suffix;
    text.resize(width, ' ');
    return text;
}

std::string release_line(const ReleaseChoice& release, size_t number) {
    return format_template("##", static_cast<int64_t>(number)) + ". " + title_field(release) +
           " " + field(release.titles.disc.performer, ARTIST_WIDTH) + " " + field(release.year, YEAR_WIDTH) + " " +
           field(release.country, COUNTRY_WIDTH) + " " + field(release.format, FORMAT_WIDTH);
}

int first_row(const App& app) { return app.layout.work_top + 2; }

// As many as the work area holds below the heading.
int shown_count(const App& app, const std::vector<ReleaseChoice>& releases) {
    return std::min<int>(static_cast<int>(releases.size()), app.layout.work_rows - 3);
}

void draw_line(App& app, const std::vector<ReleaseChoice>& releases, int index, bool selected) {
    screen_color(app.screen, selected ? 15 : 7, selected ? 1 : 0);
    print_at(app.screen, static_cast<int16_t>(first_row(app) + index), 2,
             release_line(releases[static_cast<size_t>(index)], static_cast<size_t>(index) + 1));
    screen_color(app.screen, 7, 0);
}

void draw_list(App& app, const std::vector<ReleaseChoice>& releases, int selected) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    print_markup(app.screen, app.layout.work_top, 2, CHOOSER_HEADING);
    screen_color(app.screen, 3, 0);
    print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 1), 2, CHOOSER_COLUMNS);
    for (int k = 0; k < shown_count(app, releases); ++k) draw_line(app, releases, k, k == selected);
}

// The line under a click, or -1.
int clicked_line(App& app, const std::vector<ReleaseChoice>& releases) {
    if (!app.player.mouse_present) return -1;
    const MouseState mouse = mouse_status(app);
    if (!(mouse.buttons & MOUSE_LEFT)) return -1;
    wait_mouse_release(app);
    const int line = mouse.row - first_row(app);
    return line >= 0 && line < shown_count(app, releases) ? line : -1;
}
}  // namespace

int choose_release(App& app, const std::vector<ReleaseChoice>& releases) {
    if (releases.empty()) return -1;
    const int count = shown_count(app, releases);
    int selected = 0;
    mouse_hide(app);
    draw_list(app, releases, selected);
    mouse_show(app);
    while (true) {
        pass_status(app);
        pass_play(app);
        const std::string key = poll_key(app);
        int moved = selected;
        if (key.size() == 1) {
            const char c = key[0];
            if (c == KEY_ESC) return -1;
            if (c == KEY_ENTER) return selected;
            if (c >= '1' && c <= '9' && c - '1' < count) return c - '1';
        } else if (key.size() == 2) {
            const int scan = static_cast<unsigned char>(key[1]);
            if (scan == SCAN_UP) moved = std::max(0, selected - 1);
            if (scan == SCAN_DOWN) moved = std::min(count - 1, selected + 1);
            if (scan == SCAN_HOME) moved = 0;
            if (scan == SCAN_END) moved = count - 1;
        }
        const int clicked = clicked_line(app, releases);
        if (clicked >= 0) return clicked;
        if (moved != selected) {
            draw_line(app, releases, selected, false);
            draw_line(app, releases, moved, true);
            selected = moved;
        }
        idle_wait(app, PASS_WAIT_SECONDS);
    }
}
