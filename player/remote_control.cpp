#include "player/remote_control.hpp"

#include <algorithm>
#include <cstdlib>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "platform/drives/mpris.hpp"
#include "platform/drives/request_codes.hpp"
#include "platform/system/cp437.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"

namespace {
bool stopped(const App& app) { return !(app.player.position.status & (CD_STATUS_PLAYING | CD_STATUS_PAUSED)); }

// As P: the current track from its start.
void play(App& app) {
    play_current(app);
    app.player.selected_track = app.player.current_track;
}
}  // namespace

void send_disc_titles(App& app) {
    const PlayerState& p = app.player;
    const DiscRecord& disc = app.disc;
    if (disc.idnum.empty() || p.track_count < 1) return;
    PlayerTitles titles;
    titles.drive = p.drive;
    titles.lead_out = disc_end(app) + PREGAP_FRAMES;
    titles.highest_track = static_cast<uint8_t>(p.track_count);
    titles.disc = cp437_to_utf8(disc.disc_title);
    for (int16_t k = 1; k <= p.track_count && k < static_cast<int16_t>(disc.track_titles.size()); ++k)
        titles.tracks.push_back(cp437_to_utf8(disc.track_titles[static_cast<size_t>(k)]));
    RemoteState& remote = app.remote;
    if (remote.titles_sent && remote.sent.drive == titles.drive && remote.sent.lead_out == titles.lead_out &&
        remote.sent.highest_track == titles.highest_track && remote.sent.disc == titles.disc &&
        remote.sent.tracks == titles.tracks)
        return;
    app.dev.drives.send_player_titles(titles);
    remote.sent = std::move(titles);
    remote.titles_sent = true;
}

void tell_drive_server(App& app) {
    RemoteState& remote = app.remote;
    const bool on_bus = setting(app.settings, SET_MPRIS) != 0 && mpris_wanted(std::getenv("TUNEDEK_MPRIS"));
    if (remote.attached_drive != app.player.drive || remote.on_bus != on_bus) {
        app.dev.drives.attach_player(app.player.drive, on_bus);
        remote.attached_drive = app.player.drive;
        remote.on_bus = on_bus;
    }
    send_disc_titles(app);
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
        case REMOTE_ACTIONS:
            break;
    }
    refresh_play_state(app);
}

void take_remote_commands(App& app) {
    for (const RemoteCommand& command : app.dev.drives.take_remote_commands()) {
        run_remote_command(app, command);
        if (app.player.quit) return;
    }
}
