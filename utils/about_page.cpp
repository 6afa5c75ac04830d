#include "utils/about_page.hpp"

#include <string>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr const char* NAME = "TUNEDEK";
constexpr const char* AUTHORS = "by the Tunedek developers";
constexpr const char* ABOUT_LINES[] = {
    "Tunedek plays audio CDs, CD rips and disc images in a text terminal, under",
    "keyboard, mouse or joystick, and keeps a plain-text library for every disc:",
    "its titles, its PlayList and the lyrics of its tracks, timed line by line.",
    "",
    "The README that comes with it tells how to build, run and test it.",
};
constexpr const char* FOOTER = "** Press function key for another mode, or H for Help **";
constexpr int NAME_ROW = 5, NAME_COLUMN = 4, NOTICE_COLUMN = 50, VERSION_ROW = 7, TEXT_ROW = 11, TEXT_COLUMN = 2;
}  // namespace

void about_screen(App& app, std::string_view version) {
    PlayerState& p = app.player;
    if (p.shown_mode == p.display_mode) return;
    TextScreen& screen = app.screen;
    screen_color(screen, 15, 1);
    clear_work_area(screen, app.layout, app.font, p, "");
    screen_foreground(screen, 11);
    big_text(screen, app.font, NAME_ROW, NAME_COLUMN, 0, 0, NAME);
    screen_foreground(screen, 14);
    print_at(screen, NAME_ROW, NOTICE_COLUMN, AUTHORS);
    print_markup(screen, VERSION_ROW, NOTICE_COLUMN, "#Version: $" + std::string(version));
    int row = TEXT_ROW;
    for (const char* line : ABOUT_LINES) print_at(screen, static_cast<int16_t>(row++), TEXT_COLUMN, line);
    screen_foreground(screen, 11);
    print_at(screen, static_cast<int16_t>(app.layout.work_top + app.layout.work_rows - 1), 0, FOOTER);
    screen_color(screen, 7, 0);
}
