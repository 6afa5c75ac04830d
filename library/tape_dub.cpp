#include "library/tape_dub.hpp"

#include <cmath>
#include <string>

#include "cdrom/disc.hpp"
#include "library/disc_info.hpp"
#include "library/playlist.hpp"
#include "library/playlist_edit.hpp"
#include "player/app.hpp"
#include "tui/draw.hpp"
#include "tui/line_editor.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr int16_t TITLE_MESSAGE = 81, EXPLANATION_MESSAGE = 82, PROMPT_MESSAGE = 83;
constexpr int16_t ANSWER_WIDTH = 3;
constexpr double FRAMES_PER_MINUTE = 60.0 * 75.0;
}  // namespace

void fit_tracks_to_sides(PlayList& list, const DiscToc& toc, int32_t disc_length, int32_t side_frames,
                         int16_t current_track) {
    const int16_t n = toc_track_count(toc);
    int16_t count = 0;
    int32_t side_start = 0;
    auto append = [&](int16_t value) {
        if (count >= MAX_PLAYLIST_STEPS) return false;
        list.steps[static_cast<size_t>(++count)] = value;
        return true;
    };
    for (int16_t m = 1; m <= n; ++m) {
        const int32_t start = toc.entries[static_cast<size_t>(m)].start;
        const int32_t end = m < n ? toc.entries[static_cast<size_t>(m + 1)].start : disc_length;
        if (end - side_start > side_frames) {
            if (!append(0)) break;
            side_start = start;
        }
        if (!append(m)) break;
    }
    list.step_count = count;
    list.marker = static_cast<int16_t>(count + 1);
    list.current_step = 1;
    recount_uses(list, current_track);
}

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
    fit_tracks_to_sides(app.playlist, p.toc, app.disc.disc_length, side_frames, p.current_track);
    p.shown_track = -1;
    p.redraw = true;
}
