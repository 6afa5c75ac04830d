#include "views/unit_scan_view.hpp"

#include "platform/screen/text_screen.hpp"
#include "player/app.hpp"
#include "player/transport.hpp"
#include "tui/messages.hpp"
#include "tui/work_area.hpp"

void draw_unit_scan(App& app) {
    PlayerState& p = app.player;
    if (!p.redraw) return;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, p, message_text(app.messages, 103));
    // The drive lines start one row below the large title.
    screen_locate(app.screen, 5 + app.font.height + 1, 1);
    unit_scan(app, false);
    // The list stays until the mode is left.
    p.redraw = false;
}
