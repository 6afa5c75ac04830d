#include "support/view_fixtures.hpp"

#include <cstdio>

#include "platform/screen/text_screen.hpp"
#include "views/view_framework.hpp"

const char* const TWELVE_TRACK_DISC =
    "00:02:00\n04:10:33\n07:45:12\n11:02:70\n15:20:00\n19:01:05\n22:40:40\n26:13:13\n30:00:00\n"
    "34:44:44\n39:10:10\n43:21:21\nleadout 48:32:17\n";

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
    screen_print(app().screen, text);
}

std::string ViewRig::cells(int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(app().screen, row, c).ch);
    return out;
}

uint8_t ViewRig::attr(int row, int column) { return screen_cell(app().screen, row, column).attr; }
uint8_t ViewRig::ch(int row, int column) { return screen_cell(app().screen, row, column).ch; }
