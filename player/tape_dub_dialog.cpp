#include "player/tape_dub_dialog.hpp"

#include <cmath>
#include <string>

#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "library/disc_info.hpp"
#include "library/tape_dub.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr int16_t TITLE_MESSAGE = 81, EXPLANATION_MESSAGE = 82, PROMPT_MESSAGE = 83;
constexpr int16_t ANSWER_WIDTH = 3;
constexpr double FRAMES_PER_MINUTE = 60.0 * 75.0;
}  // namespace

void tape_dub(App& app) {
    PlayerState& p = app.player;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, p, message_text(app.messages, TITLE_MESSAGE));
    print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 7), 2,
             message_text(app.messages, EXPLANATION_MESSAGE));
    std::string answer;
    line_editor(app, static_cast<int16_t>(app.layout.work_top + 9), 2, ANSWER_WIDTH,
                message_text(app.messages, PROMPT_MESSAGE), answer);
    if (app.editor.editor_exit == EXIT_ESC || answer.empty()) return;
    const double minutes = numeric_value(answer);
    if (!(minutes > 0)) return;
    const auto side_frames = static_cast<int32_t>(std::lround(minutes * FRAMES_PER_MINUTE));
    const int16_t left_out = fit_tracks_to_sides(app.playlist, p.toc, disc_end(app), side_frames, p.current_track);
    p.shown_track = -1;
    p.redraw = true;
    if (left_out > 0) {
        // A list cut short must not pass for the whole disc.
        const std::string tracks = left_out == 1 ? "1 track does" : std::to_string(left_out) + " tracks do";
        print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 11), 2,
                 tracks + " not fit: the PlayList holds " + std::to_string(MAX_PLAYLIST_STEPS) + " steps.");
        print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 13), 2, "Press any key.");
        wait_key(app);
        app.player.pending_key.clear();
    }
}
