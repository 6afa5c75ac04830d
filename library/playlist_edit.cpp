#include "library/playlist_edit.hpp"

#include <algorithm>
#include <random>
#include <utility>

#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/playlist.hpp"

namespace {
constexpr int SCAN_HOME = 71, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80;
constexpr int16_t GRID_COLUMNS = 15;
constexpr int16_t STEP_CAPACITY = 100;

int16_t& step(PlayList& list, int index) { return list.steps[static_cast<size_t>(index)]; }

// The marker may be stale after the list shrank or was replaced; keep it an insertion point.
void clamp_marker(PlayList& list) {
    list.marker = std::clamp<int16_t>(list.marker, 1, static_cast<int16_t>(list.step_count + 1));
}

void grid_changed(App& app) {
    app.player.shown_track = -1;
    app.player.redraw = true;
}

// After a generator the list is played from its start.
void restart_list(App& app) {
    app.playlist.current_step = 1;
    recount_uses(app.playlist, app.player.current_track);
    grid_changed(app);
}
}  // namespace

void recount_uses(PlayList& list, int16_t current_track) {
    list.track_uses.fill(0);
    for (int i = 1; i <= list.step_count; ++i) {
        const int16_t value = step(list, i);
        if (value == current_track) list.current_step = static_cast<int16_t>(i);
        if (value >= 0 && value < static_cast<int16_t>(list.track_uses.size()))
            ++list.track_uses[static_cast<size_t>(value)];
    }
}

void insert_step(PlayList& list, int16_t value, int16_t current_track) {
    if (list.step_count >= MAX_INSERTED_STEPS) return;
    clamp_marker(list);
    for (int i = list.step_count; i >= list.marker; --i) step(list, i + 1) = step(list, i);
    step(list, list.marker) = value;
    list.jumbled = false;
    ++list.marker;
    ++list.step_count;
    recount_uses(list, current_track);
}

void delete_step(PlayList& list, int16_t current_track) {
    if (list.step_count <= 0 || list.marker > list.step_count) return;
    clamp_marker(list);
    for (int i = list.marker; i < list.step_count; ++i) step(list, i) = step(list, i + 1);
    --list.step_count;
    list.jumbled = false;
    if (list.current_step >= list.marker) --list.current_step;
    recount_uses(list, current_track);
}

void fill_all_tracks(PlayList& list, int16_t track_count, int16_t current_track) {
    const int16_t n = std::clamp<int16_t>(track_count, 0, STEP_CAPACITY);
    for (int i = 1; i <= n; ++i) step(list, i) = static_cast<int16_t>(i);
    list.step_count = n;
    list.jumbled = false;
    list.marker = static_cast<int16_t>(n + 1);
    list.current_step = 1;
    recount_uses(list, current_track);
}

bool move_marker(App& app, int scan_code) {
    PlayList& list = app.playlist;
    int marker = list.marker;
    switch (scan_code) {
        case SCAN_UP:
            marker -= GRID_COLUMNS;
            break;
        case SCAN_DOWN:
            marker += GRID_COLUMNS;
            break;
        case SCAN_LEFT:
            marker -= 1;
            break;
        case SCAN_RIGHT:
            marker += 1;
            break;
        case SCAN_HOME:
            marker = 1;
            break;
        case SCAN_END:
            marker = list.step_count + 1;
            break;
        default:
            return false;
    }
    list.marker = static_cast<int16_t>(std::clamp(marker, 1, list.step_count + 1));
    grid_changed(app);
    return true;
}

void toggle_programmed(App& app) {
    PlayList& list = app.playlist;
    PlayerState& p = app.player;
    list.programmed = !list.programmed;
    list.marker = static_cast<int16_t>(list.step_count + 1);
    const bool has_steps = list.step_count >= 1;
    if (!list.programmed) {
        // The track of the step being played stays current in disc order.
        if (has_steps && list.current_step >= 1 && list.current_step <= list.step_count)
            p.current_track = step(list, list.current_step);
    } else if (p.position.status & CD_STATUS_PLAYING) {
        recount_uses(list, p.current_track);
    } else {
        list.current_step = 1;
        if (has_steps) p.current_track = step(list, 1);
    }
    // The grid shows steps or tracks now: drawn afresh either way.
    grid_changed(app);
}

void clear_or_fill(App& app) {
    PlayList& list = app.playlist;
    if (list.step_count > 0) {
        list.step_count = 0;
        list.jumbled = false;
        recount_uses(list, app.player.current_track);
        list.marker = 1;
        grid_changed(app);
    } else {
        fill_all_tracks(list, app.player.track_count, app.player.current_track);
        grid_changed(app);
    }
}

void jumble(App& app) {
    PlayList& list = app.playlist;
    PlayerState& p = app.player;
    // The step being played comes first and, unless the screen is about to be redrawn anyway
    // (a new disc or track), stays there.
    const int first = p.shown_track == -1 ? 1 : 2;
    if (!list.programmed) fill_all_tracks(list, p.track_count, p.current_track);
    list.programmed = true;
    grid_changed(app);
    list.jumbled = true;
    if (list.step_count < 3) return;
    list.current_step = std::clamp<int16_t>(list.current_step, 1, list.step_count);
    std::swap(step(list, 1), step(list, list.current_step));
    std::uniform_int_distribution<int> draw(2, list.step_count);
    for (int i = first; i <= list.step_count; ++i) {
        int r = draw(app.random);
        while (r == i) r = draw(app.random);
        std::swap(step(list, i), step(list, r));
    }
    p.current_track = step(list, 1);
    restart_list(app);
}

void lyric_tracks_only(App& app) {
    PlayList& list = app.playlist;
    const int16_t n = std::clamp<int16_t>(app.player.track_count, 0, STEP_CAPACITY);
    list.programmed = true;
    int16_t count = 0;
    for (int16_t track = 1; track <= n; ++track)
        if (app.disc.has_lyrics[static_cast<size_t>(track)]) step(list, ++count) = track;
    list.step_count = count;
    list.jumbled = false;
    list.marker = static_cast<int16_t>(count + 1);
    restart_list(app);
}
