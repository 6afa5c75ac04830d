#include "support/view_fixtures.hpp"

#include <cstdio>

#include "platform/system/cp437.hpp"
#include "platform/screen/text_screen.hpp"
#include "views/view_framework.hpp"

std::string even_disc(int tracks, int seconds) {
    std::string out;
    char line[32];
    for (int k = 0; k <= tracks; ++k) {
        const int at = 2 + k * seconds;
        std::snprintf(line, sizeof line, "%s%02d:%02d:00\n", k == tracks ? "leadout " : "", at / 60, at % 60);
        out += line;
    }
    return out;
}

ViewRig::ViewRig(const std::string& disc) : rig("{dir}/x.disc") {
    rig.write_file("x.disc", disc);
    rig.start();
    rig.pass();
}

void ViewRig::draw_pass() {
    draw_view(app(), views, timers);
    PlayerState& p = player();
    p.shown_track = p.current_track;
    p.shown_mode = p.display_mode;
    p.redraw = false;
}

void ViewRig::mark(int row, int column, const std::string& text) {
    screen_color(app().screen, 7, 0);
    screen_locate(app().screen, row, column);
    screen_print(app().screen, cp437_to_utf8(text));
}

std::string ViewRig::cells(int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(app().screen, row, c).code());
    return out;
}

uint8_t ViewRig::attr(int row, int column) { return screen_cell(app().screen, row, column).attr; }
uint8_t ViewRig::ch(int row, int column) { return screen_cell(app().screen, row, column).code(); }
