#include "player/remote_control.hpp"

#include <algorithm>
#include <cstdlib>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "library/disc_titles.hpp"
#include "platform/drives/mpris.hpp"
#include "platform/drives/request_codes.hpp"
#include "library/playlist_edit.hpp"
#include "platform/system/unicode_text.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"

namespace {
bool stopped(const App& app) { return !(app.player.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED)); }

MprisLoop loop_of(int16_t repeat_mode) {
    switch (repeat_mode) {
        case REPEAT_ONE: return MPRIS_LOOP_TRACK;
        case REPEAT_ALL:
        case REPEAT_DRIVE: return MPRIS_LOOP_PLAYLIST;
        default: return MPRIS_LOOP_NONE;
    }
}

bool shuffled(const App& app) { return app.playlist.programmed && app.playlist.jumbled; }

void set_loop(App& app, int32_t loop) {
    PlayerState& p = app.player;
    if (loop == MPRIS_LOOP_TRACK) {
        p.repeat_mode = REPEAT_ONE;
        p.selected_track = p.current_track;
    } else if (loop == MPRIS_LOOP_PLAYLIST) {
        // Drv already loops over the drives.
        if (p.repeat_mode != REPEAT_DRIVE) p.repeat_mode = REPEAT_ALL;
    } else {
        p.repeat_mode = REPEAT_NONE;
    }
    refresh_panel(app);
}

// As J and as G after it: a jumbled list, or the disc in its order again.
void set_shuffle(App& app, bool shuffle) {
    if (shuffle == shuffled(app)) return;
    if (shuffle)
        jumble(app);
    else
        toggle_programmed(app);
    cue_current_track(app);
    refresh_panel(app);
}

// As P: the current track from its start.
void play(App& app) {
    play_current(app);
    app.player.selected_track = app.player.current_track;
}
}  // namespace

namespace {
// The drive splits a title at its first " / ": a title that holds one itself goes with its own
// performer (or none) in front. False for every other title, which goes as it is shown.
bool sent_apart(const DiscRecord& disc, size_t track, std::string& text) {
    if (disc.title_parts[track].empty()) return false;
    std::string performer, title;
    split_track_title(disc, static_cast<int16_t>(track), performer, title);
    if (title.find(" / ") == std::string::npos) return false;
    text = performer + " / " + title;
    return true;
}

// Every pass asks; only a change may cost a copy and a message.
bool titles_unchanged(const App& app, int32_t lead_out) {
    const PlayerState& p = app.player;
    const RemoteState& remote = app.remote;
    const DiscRecord& disc = app.disc;
    const auto count = static_cast<size_t>(std::min<int>(p.track_count, static_cast<int>(disc.track_titles.size()) - 1));
    if (!remote.titles_sent || remote.sent.drive != p.drive || remote.sent.lead_out != lead_out ||
        remote.sent.highest_track != p.track_count || remote.sent.tracks.size() != count ||
        remote.sent.disc != disc.disc_title)
        return false;
    std::string apart;
    for (size_t k = 1; k <= count; ++k)
        if (remote.sent.tracks[k - 1] != (sent_apart(disc, k, apart) ? apart : disc.track_titles[k]))
            return false;
    return true;
}
}  // namespace

void send_disc_titles(App& app) {
    const PlayerState& p = app.player;
    const DiscRecord& disc = app.disc;
    if (disc.idnum.empty() || p.track_count < 1) return;
    const int32_t lead_out = disc_end(app) + PREGAP_FRAMES;
    if (titles_unchanged(app, lead_out)) return;
    PlayerTitles titles;
    titles.drive = p.drive;
    titles.lead_out = lead_out;
    titles.highest_track = static_cast<uint8_t>(p.track_count);
    titles.disc = disc.disc_title;
    std::string apart;
    for (size_t k = 1; k <= static_cast<size_t>(p.track_count) && k < disc.track_titles.size(); ++k)
        titles.tracks.push_back(sent_apart(disc, k, apart) ? apart : disc.track_titles[k]);
    RemoteState& remote = app.remote;
    app.dev.drives.send_player_titles(titles);
    remote.sent = std::move(titles);
    remote.titles_sent = true;
}

void tell_drive_server(App& app) {
    RemoteState& remote = app.remote;
    if (remote.bus_allowed < 0) remote.bus_allowed = mpris_wanted(std::getenv("TUNEDEK_MPRIS")) ? 1 : 0;
    const bool on_bus = setting(app.settings, SET_MPRIS) != 0 && remote.bus_allowed == 1;
    if (remote.attached_drive != app.player.drive || remote.on_bus != on_bus) {
        app.dev.drives.attach_player(app.player.drive, on_bus);
        remote.attached_drive = app.player.drive;
        remote.on_bus = on_bus;
    }
    send_disc_titles(app);
    const MprisLoop loop = loop_of(app.player.repeat_mode);
    if (remote.sent_loop != loop || remote.sent_shuffle != shuffled(app)) {
        app.dev.drives.send_player_modes(loop, shuffled(app));
        remote.sent_loop = loop;
        remote.sent_shuffle = shuffled(app);
    }
}

void run_remote_command(App& app, const RemoteCommand& command) {
    PlayerState& p = app.player;
    // A command for a drive this player has left since is no longer for it.
    if (command.drive != p.drive) return;
    const bool is_playing = p.position.status & CD_STATUS_PLAYING;
    const bool is_paused = p.position.status & CD_STATUS_PAUSED;
    if (app.disc.idnum.empty() && command.action != REMOTE_VOLUME) return;
    switch (command.action) {
        case REMOTE_PLAY:
            if (is_paused)
                pause_resume(app);
            else if (stopped(app))
                play(app);
            break;
        case REMOTE_PAUSE:
            if (is_playing) pause_resume(app);
            break;
        case REMOTE_PLAY_PAUSE:
            if (stopped(app))
                play(app);
            else
                pause_resume(app);
            break;
        case REMOTE_STOP:
            if (!stopped(app)) stop_play(app);
            break;
        case REMOTE_NEXT:
            next_track(app);
            break;
        case REMOTE_PREVIOUS:
            previous_track(app);
            break;
        case REMOTE_SEEK:
            // The socket's word is checked like a key's: never past the disc.
            search_to(app, std::clamp(command.value, 0, std::max(disc_end(app) - 1, 0)), true);
            break;
        case REMOTE_VOLUME:
            p.volume = static_cast<int16_t>(std::clamp(command.value, 0, 99));
            p.mute_volume = 0;
            apply_volume(app);
            break;
        case REMOTE_LOOP:
            set_loop(app, command.value);
            break;
        case REMOTE_SHUFFLE:
            set_shuffle(app, command.value != 0);
            break;
        case REMOTE_ACTIONS:
            break;
    }
    refresh_play_state(app);
}

void take_remote_commands(App& app) {
    // The wait read what the server sent unasked, and a request what came with its answer.
    if (!app.dev.drives.remote_commands_waiting()) return;
    for (const RemoteCommand& command : app.dev.drives.take_remote_commands()) {
        run_remote_command(app, command);
        if (app.player.quit) return;
    }
}
