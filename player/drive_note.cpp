#include "player/drive_note.hpp"

#include <string>

#include "platform/system/unicode_text.hpp"
#include "core/app.hpp"
#include "tui/draw.hpp"

void show_drive_note(App& app) {
    PlayerState& p = app.player;
    const double now = app.dev.clock.now();
    const uint32_t restarts = app.dev.drives.drive_restarts();
    if (restarts != p.seen_restarts) {
        p.seen_restarts = restarts;
        p.restart_note_until = now + DRIVE_RESTARTED_SECONDS;
    }
    std::string note;
    if (!app.dev.drives.drive_responding(p.drive))
        note = DRIVE_NOT_RESPONDING;
    else if (now < p.restart_note_until)
        note = DRIVE_RESTARTED;
    if (note.empty() && p.shown_drive_note.empty()) return;
    // Put again on every update while it stands: a redraw of the frame writes the title over it.
    const std::string text = fit_to_columns(note.empty() ? app.disc.disc_title : note, 64);
    screen_color(app.screen, note.empty() ? 7 : 14, 0);
    print_at(app.screen, 1, 8, text);
    screen_color(app.screen, 7, 0);
    p.shown_drive_note = note;
}
