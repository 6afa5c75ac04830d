#include "views/unit_scan_view.hpp"

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

std::string unit_scan_line(App& app, int16_t drive, bool& playing) {
    DiscToc toc;
    CdPosition position;
    cd_read_toc(app.dev.drives, drive, toc);
    cd_read_position(app.dev.drives, drive, position, toc);
    playing = position.status & CD_STATUS_PLAYING;
    DiscRecord disc;
    if (cd_disc_ready(app.dev.drives, drive)) {
        compute_idnum(disc, toc, position);
        PlayList scratch;
        read_disc_info_file(disc, scratch, toc_track_count(toc), 0, app.player.data_path, app.settings);
    }
    return number_text(drive - app.player.first_drive + 1) + "(" + std::string(1, static_cast<char>('A' + drive)) +
           ":) " + disc.idnum + " > " + disc.disc_title;
}

void unit_scan(App& app, bool switching) {
    PlayerState& p = app.player;
    for (int16_t d = p.first_drive; d <= p.last_drive; ++d) {
        bool playing = false;
        const std::string line = unit_scan_line(app, d, playing);
        screen_foreground(app.screen, d == p.drive ? 15 : 7);
        screen_print(app.screen, line);
        screen_locate(app.screen, app.screen.cursor_row + 1, 1);
        if (switching && p.display_mode != MODE_UNIT_SCAN && playing) {
            p.drive = d;
            break;
        }
    }
    screen_foreground(app.screen, 7);
}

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
