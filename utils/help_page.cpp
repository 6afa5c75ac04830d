#include "utils/help_page.hpp"

#include <string>

#include "core/app.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/work_area.hpp"

namespace {
// The key help text comes with the help screens; until then the page shows only its frame.
void help_screen(App&) {}
}  // namespace

void draw_help_page(App& app) {
    const PlayerState& p = app.player;
    screen_color(app.screen, 15, 1);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    mouse_hide(app);
    help_screen(app);
    std::string letters;
    for (int drive = p.first_drive; drive <= p.last_drive; ++drive) {
        letters += static_cast<char>('A' + drive);
        letters += ' ';
    }
    print_markup(app.screen, 10, 63, "@" + letters);
    print_markup(app.screen, 11, 72, "@" + app.disc.idnum);
    mouse_show(app);
    screen_color(app.screen, 7, 0);
}
