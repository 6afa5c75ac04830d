#include "platform/drives/mpris_drives.hpp"

#include <algorithm>
#include <cmath>

#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/request_codes.hpp"

namespace {

int64_t frames_to_us(int64_t frames) { return frames * 1'000'000 / FRAMES_PER_SECOND; }

int32_t hsg_start(const DriveState& state, int track) {
    return state.track_start[static_cast<size_t>(track)] - PREGAP_FRAMES;
}

int32_t hsg_end(const DriveState& state, int track) {
    return track < state.highest_track ? hsg_start(state, track + 1) : state.lead_out - PREGAP_FRAMES;
}

int track_under(const DriveState& state, int32_t position) {
    for (int k = state.highest_track; k > state.lowest_track; --k)
        if (hsg_start(state, k) <= position) return k;
    return std::max<int>(state.lowest_track, 1);
}

const std::string& first_named(const CarriedTitles& carried, const std::string CarriedText::*field, int track) {
    static const std::string none;
    for (const TitleSource& source : carried.sources) {
        const CarriedText* text = &source.disc;
        if (track > 0) {
            if (static_cast<size_t>(track) > source.tracks.size()) continue;
            text = &source.tracks[static_cast<size_t>(track - 1)];
        }
        if (!(text->*field).empty()) return text->*field;
    }
    return none;
}

// ---- Requests, as the drive takes them ----------------------------------------------------------

DeviceRequest make_request(int16_t drive, uint8_t command) {
    DeviceRequest request;
    request.bytes[0] = 13;
    request.bytes[1] = static_cast<uint8_t>(drive);
    request.bytes[2] = command;
    return request;
}

void put_dword(DeviceRequest& request, size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i) request.bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void send(DriverService& drives, int16_t drive, uint8_t command) {
    DeviceRequest request = make_request(drive, command);
    drives.send_request(drive, request);
}

// Plays from `start` to the end of the disc; a play going on is paused first, as a search does.
void play_from(DriverService& drives, const DriveState& state, int16_t drive, DriveTransport transport,
               int32_t start) {
    if (transport == TRANSPORT_PLAYING) send(drives, drive, CMD_STOP_AUDIO);
    DeviceRequest request = make_request(drive, CMD_PLAY_AUDIO);
    put_dword(request, 14, start);
    put_dword(request, 18, state.lead_out - PREGAP_FRAMES - start);
    drives.send_request(drive, request);
}

void full_stop(DriverService& drives, int16_t drive, DriveTransport transport) {
    if (transport == TRANSPORT_PLAYING) send(drives, drive, CMD_STOP_AUDIO);
    send(drives, drive, CMD_STOP_AUDIO);
}

// Makes `track` the drive's track: played when the drive plays, else cued under the head.
void go_to_track(DriverService& drives, const DriveState& state, int16_t drive, DriveTransport transport, int track) {
    if (transport == TRANSPORT_PLAYING) {
        play_from(drives, state, drive, transport, hsg_start(state, track));
        return;
    }
    full_stop(drives, drive, transport);
    DeviceRequest request = make_request(drive, CMD_SEEK);
    put_dword(request, 20, hsg_start(state, track));
    drives.send_request(drive, request);
}

void set_volume(DriverService& drives, int16_t drive, int volume) {
    const uint8_t v = drive_channel_volume(volume);
    uint8_t block[9] = {IOCTL_AUDIO_CHANNEL, 0, v, 1, v, 2, v, 3, v};
    DeviceRequest request = make_request(drive, CMD_IOCTL_OUTPUT);
    request.bytes[18] = sizeof block;
    request.control = block;
    request.control_length = sizeof block;
    drives.send_request(drive, request);
}

}  // namespace

MprisView drive_mpris_view(const DriveState& state, int16_t drive, double now, const PlayerTitles* titles,
                           const CarriedTitles& carried) {
    MprisView view;
    view.drive = drive;
    view.volume = std::clamp(static_cast<int>(std::lround(state.volume[0] / 2.55)), 0, 99);
    view.disc = drive_ready(state) && state.highest_track >= 1;
    if (!view.disc) return view;
    const DriveTransport transport = drive_transport(state, now);
    view.status = transport == TRANSPORT_PLAYING ? MPRIS_PLAYING : transport == TRANSPORT_PAUSED ? MPRIS_PAUSED
                                                                                                 : MPRIS_STOPPED;
    const int32_t position = drive_position(state, now);
    view.track = track_under(state, position);
    view.track_count = state.highest_track;
    view.track_start = hsg_start(state, view.track);
    const int32_t end = hsg_end(state, view.track);
    view.length_us = frames_to_us(std::max(0, end - view.track_start));
    view.position_us = frames_to_us(std::clamp(position - view.track_start, 0, std::max(0, end - view.track_start)));
    // A play that ends inside the track ends there.
    if (transport == TRANSPORT_PLAYING) view.track_left_us = frames_to_us(std::max(0, std::min(end, state.play_end) - position));
    std::string disc_title, track_text;
    if (titles && titles_fit(*titles, state)) {
        split_performer(titles->disc, view.artist, view.album);
        if (static_cast<size_t>(view.track) <= titles->tracks.size())
            track_text = titles->tracks[static_cast<size_t>(view.track - 1)];
        std::string performer;
        split_performer(track_text, performer, view.title);
        if (!performer.empty()) view.artist = performer;
    } else {
        view.album = first_named(carried, &CarriedText::title, 0);
        view.artist = first_named(carried, &CarriedText::performer, 0);
        view.title = first_named(carried, &CarriedText::title, view.track);
        const std::string& performer = first_named(carried, &CarriedText::performer, view.track);
        if (!performer.empty()) view.artist = performer;
    }
    return view;
}

void plain_drive_command(DriverService& drives, const DriveState& state, double now, const RemoteCommand& command) {
    const int16_t drive = command.drive;
    if (!drive_ready(state) || state.highest_track < 1) return;
    const DriveTransport transport = drive_transport(state, now);
    const int first = std::max<int>(state.lowest_track, 1), last = state.highest_track;
    const int32_t position = drive_position(state, now);
    const int track = track_under(state, position);
    auto play = [&] {
        if (transport == TRANSPORT_PAUSED) {
            send(drives, drive, CMD_RESUME_AUDIO);
        } else if (transport == TRANSPORT_STOPPED) {
            const bool at_end = position >= state.lead_out - PREGAP_FRAMES - 1;
            play_from(drives, state, drive, transport, hsg_start(state, at_end ? first : track));
        }
    };
    switch (command.action) {
        case REMOTE_PLAY:
            play();
            break;
        case REMOTE_PAUSE:
            if (transport == TRANSPORT_PLAYING) send(drives, drive, CMD_STOP_AUDIO);
            break;
        case REMOTE_PLAY_PAUSE:
            if (transport == TRANSPORT_PLAYING)
                send(drives, drive, CMD_STOP_AUDIO);
            else
                play();
            break;
        case REMOTE_STOP:
            if (transport != TRANSPORT_STOPPED) full_stop(drives, drive, transport);
            break;
        case REMOTE_NEXT:
            go_to_track(drives, state, drive, transport, track >= last ? first : track + 1);
            break;
        case REMOTE_PREVIOUS:
            go_to_track(drives, state, drive, transport, track <= first ? last : track - 1);
            break;
        case REMOTE_SEEK:
            play_from(drives, state, drive, transport,
                      std::clamp(command.value, 0, std::max(0, state.lead_out - PREGAP_FRAMES - 1)));
            break;
        case REMOTE_VOLUME:
            set_volume(drives, drive, command.value);
            break;
        case REMOTE_LOOP:
        case REMOTE_SHUFFLE:  // a drive alone plays its disc straight through
        case REMOTE_ACTIONS:
            break;
    }
}

ServerMprisDrives::ServerMprisDrives(DriverService& drives, LocalDrives& local) : drives_(drives), local_(local) {
    titles.resize(local.drive_count());
}

size_t ServerMprisDrives::shown_index(double now) {
    const size_t count = local_.drive_count();
    size_t index = static_cast<size_t>(std::clamp<int>(current_drive - FIRST_LOCAL_DRIVE, 0, static_cast<int>(count) - 1));
    if (player_fd >= 0 || count == 0) return index;
    if (drive_transport(local_.drive_snapshot(index), now) != TRANSPORT_STOPPED) return index;
    for (size_t i = 0; i < count; ++i)
        if (drive_transport(local_.drive_snapshot(i), now) == TRANSPORT_PLAYING) return i;
    return index;
}

MprisView ServerMprisDrives::mpris_view() {
    if (local_.drive_count() == 0) return {};
    const double now = monotonic_seconds();
    const size_t index = shown_index(now);
    const auto drive = static_cast<int16_t>(FIRST_LOCAL_DRIVE + index);
    const PlayerTitles* sent = index < titles.size() ? &titles[index] : nullptr;
    MprisView view = drive_mpris_view(local_.drive_snapshot(index), drive, now, sent, drives_.disc_titles(drive));
    if (player_fd >= 0) {
        view.modes = true;
        view.loop = loop;
        view.shuffle = shuffle;
    }
    return view;
}

void ServerMprisDrives::mpris_command(const RemoteCommand& command) {
    const int index = command.drive - FIRST_LOCAL_DRIVE;
    if (index < 0 || static_cast<size_t>(index) >= local_.drive_count()) return;
    if (player_fd >= 0 && send_bytes(player_fd, encode_message(MSG_REMOTE_COMMAND, encode_remote_command(command))))
        return;
    plain_drive_command(drives_, local_.drive_snapshot(static_cast<size_t>(index)), monotonic_seconds(), command);
}
