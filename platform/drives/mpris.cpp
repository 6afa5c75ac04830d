#include "platform/drives/mpris.hpp"

#include <systemd/sd-bus.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drives/request_codes.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"

namespace {

constexpr const char* ROOT_INTERFACE = "org.mpris.MediaPlayer2";
constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";
// A position further than this from where the play would be by now has been moved.
constexpr int64_t JUMP_US = 1'000'000;
// A wake for the next track comes this much after the drive should be there.
constexpr int64_t TRACK_WAKE_MARGIN_US = 20'000;

MprisBus& of(void* userdata) { return *static_cast<MprisBus*>(userdata); }

const MprisView& view_of(void* userdata) { return of(userdata).answering; }

const char* status_text(MprisStatus status) {
    switch (status) {
        case MPRIS_PLAYING: return "Playing";
        case MPRIS_PAUSED: return "Paused";
        case MPRIS_STOPPED: break;
    }
    return "Stopped";
}

// The bus takes only UTF-8; a title that is not gets its bytes read as code page 437.
std::string bus_text(const std::string& text) { return is_valid_utf8(text) ? text : cp437_to_utf8(text); }

void send_command(void* userdata, RemoteAction action, int32_t value = 0) {
    MprisBus& mpris = of(userdata);
    // What is asked to stop or pause is shown as it is at once.
    if (action == REMOTE_PAUSE || action == REMOTE_PLAY_PAUSE || action == REMOTE_STOP) mpris.playing_on_until = -1;
    if (mpris.drives) mpris.drives->mpris_command(RemoteCommand{action, mpris.answering.drive, value});
}

// Next, Previous and the seeks of a playing drive go on playing, whatever the drive passes through.
void play_on(void* userdata) {
    MprisBus& mpris = of(userdata);
    if (mpris.answering.status == MPRIS_PLAYING) mpris.playing_on_until = mpris.now + MPRIS_PLAY_ON_SECONDS;
}

int32_t us_to_frames(int64_t us) { return static_cast<int32_t>(us * FRAMES_PER_SECOND / 1'000'000); }

// Plays on from `position_us` into the current track.
void seek_to(void* userdata, int64_t position_us) {
    const MprisView& view = view_of(userdata);
    play_on(userdata);
    send_command(userdata, REMOTE_SEEK, view.track_start + us_to_frames(position_us));
}

// ---- org.mpris.MediaPlayer2 --------------------------------------------------------------------

int method_nothing(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, ""); }

int get_false(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 0);
}

int get_true(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 1);
}

int get_identity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", MPRIS_IDENTITY);
}

int get_desktop_entry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error*) {
    return sd_bus_message_append(reply, "s", of(userdata).desktop_entry.c_str());
}

int get_no_strings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "as", 0);
}

#define TUNEDEK_ROOT_COMMON                                                                    \
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Raise", "", "", method_nothing, 0),                 \
        SD_BUS_METHOD("Quit", "", "", method_nothing, 0),                                      \
        SD_BUS_PROPERTY("CanQuit", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),          \
        SD_BUS_PROPERTY("CanRaise", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),         \
        SD_BUS_PROPERTY("HasTrackList", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),     \
        SD_BUS_PROPERTY("Identity", "s", get_identity, 0, SD_BUS_VTABLE_PROPERTY_CONST),      \
        SD_BUS_PROPERTY("SupportedUriSchemes", "as", get_no_strings, 0, SD_BUS_VTABLE_PROPERTY_CONST), \
        SD_BUS_PROPERTY("SupportedMimeTypes", "as", get_no_strings, 0, SD_BUS_VTABLE_PROPERTY_CONST)

const sd_bus_vtable ROOT_VTABLE[] = {TUNEDEK_ROOT_COMMON, SD_BUS_VTABLE_END};
const sd_bus_vtable ROOT_VTABLE_WITH_ENTRY[] = {
    TUNEDEK_ROOT_COMMON,
    SD_BUS_PROPERTY("DesktopEntry", "s", get_desktop_entry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};
#undef TUNEDEK_ROOT_COMMON

// ---- org.mpris.MediaPlayer2.Player ---------------------------------------------------------------

int method_play(sd_bus_message* call, void* userdata, sd_bus_error*) {
    send_command(userdata, REMOTE_PLAY);
    return sd_bus_reply_method_return(call, "");
}

int method_pause(sd_bus_message* call, void* userdata, sd_bus_error*) {
    send_command(userdata, REMOTE_PAUSE);
    return sd_bus_reply_method_return(call, "");
}

int method_play_pause(sd_bus_message* call, void* userdata, sd_bus_error*) {
    send_command(userdata, REMOTE_PLAY_PAUSE);
    return sd_bus_reply_method_return(call, "");
}

int method_stop(sd_bus_message* call, void* userdata, sd_bus_error*) {
    send_command(userdata, REMOTE_STOP);
    return sd_bus_reply_method_return(call, "");
}

int method_next(sd_bus_message* call, void* userdata, sd_bus_error*) {
    if (view_of(userdata).disc) {
        play_on(userdata);
        send_command(userdata, REMOTE_NEXT);
    }
    return sd_bus_reply_method_return(call, "");
}

int method_previous(sd_bus_message* call, void* userdata, sd_bus_error*) {
    if (view_of(userdata).disc) {
        play_on(userdata);
        send_command(userdata, REMOTE_PREVIOUS);
    }
    return sd_bus_reply_method_return(call, "");
}

int method_seek(sd_bus_message* call, void* userdata, sd_bus_error*) {
    int64_t offset = 0;
    const int r = sd_bus_message_read(call, "x", &offset);
    if (r < 0) return r;
    const MprisView& view = view_of(userdata);
    if (view.disc) {
        // Past the track's end is the next track; before its start is its start.
        const int64_t target = std::max<int64_t>(0, view.position_us + std::clamp<int64_t>(offset, -(1ll << 50), 1ll << 50));
        if (target >= view.length_us) {
            play_on(userdata);
            send_command(userdata, REMOTE_NEXT);
        } else {
            seek_to(userdata, target);
        }
    }
    return sd_bus_reply_method_return(call, "");
}

int method_set_position(sd_bus_message* call, void* userdata, sd_bus_error*) {
    const char* track_id = nullptr;
    int64_t position = 0;
    const int r = sd_bus_message_read(call, "ox", &track_id, &position);
    if (r < 0) return r;
    const MprisView& view = view_of(userdata);
    // A position for a track that is no longer current, or outside it, is passed over.
    if (view.disc && track_id && mpris_track_id(view.drive, view.track) == track_id && position >= 0 &&
        position <= view.length_us)
        seek_to(userdata, position);
    return sd_bus_reply_method_return(call, "");
}

int method_open_uri(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_NOT_SUPPORTED, "Tunedek plays only its drives' discs.");
}

int get_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", status_text(view_of(userdata).status));
}

int get_rate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "d", 1.0);
}

int get_volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "d", std::clamp(view_of(userdata).volume, 0, 99) / 99.0);
}

int set_volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
               sd_bus_error* error) {
    double volume = 0;
    const int r = sd_bus_message_read(value, "d", &volume);
    if (r < 0) return r;
    // Infinities are only very loud or very quiet and clamp like any other value; NaN is no level.
    if (std::isnan(volume)) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "The volume is not a number.");
    send_command(userdata, REMOTE_VOLUME, static_cast<int32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 99)));
    return 1;
}

constexpr const char* LOOP_TEXTS[MPRIS_LOOPS] = {"None", "Track", "Playlist"};

int get_loop_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                    sd_bus_error*) {
    return sd_bus_message_append(reply, "s", LOOP_TEXTS[std::min<int>(view_of(userdata).loop, MPRIS_LOOPS - 1)]);
}

int without_player(sd_bus_error* error) {
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Only the player on screen repeats or jumbles a disc.");
}

int set_loop_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                    sd_bus_error* error) {
    const char* text = nullptr;
    const int r = sd_bus_message_read(value, "s", &text);
    if (r < 0) return r;
    const auto found = std::find_if(std::begin(LOOP_TEXTS), std::end(LOOP_TEXTS),
                                    [&](const char* loop) { return text && std::string(text) == loop; });
    if (found == std::end(LOOP_TEXTS))
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "LoopStatus is None, Track or Playlist.");
    if (!view_of(userdata).modes) return without_player(error);
    send_command(userdata, REMOTE_LOOP, static_cast<int32_t>(found - std::begin(LOOP_TEXTS)));
    return 1;
}

int get_shuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", view_of(userdata).shuffle ? 1 : 0);
}

int set_shuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                sd_bus_error* error) {
    int shuffle = 0;
    const int r = sd_bus_message_read(value, "b", &shuffle);
    if (r < 0) return r;
    if (!view_of(userdata).modes) return without_player(error);
    send_command(userdata, REMOTE_SHUFFLE, shuffle ? 1 : 0);
    return 1;
}

int get_position(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                 sd_bus_error*) {
    const MprisView& view = view_of(userdata);
    return sd_bus_message_append(reply, "x", view.disc ? view.position_us : int64_t{0});
}

int get_with_disc(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                  sd_bus_error*) {
    return sd_bus_message_append(reply, "b", view_of(userdata).disc ? 1 : 0);
}

int append_entry(sd_bus_message* reply, const char* key, char type, const void* value) {
    const char contents[2] = {type, 0};
    int r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(reply, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'v', contents);
    if (r >= 0) r = sd_bus_message_append_basic(reply, type, value);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int get_metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                 sd_bus_error*) {
    const MprisView& view = view_of(userdata);
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0) return r;
    if (!view.disc) {
        r = append_entry(reply, "mpris:trackid", 'o', MPRIS_NO_TRACK);
        return r < 0 ? r : sd_bus_message_close_container(reply);
    }
    const std::string track_id = mpris_track_id(view.drive, view.track);
    const int64_t length = view.length_us;
    const int32_t number = view.track;
    // Without a title the track is named by its number, as the player's list names it.
    const std::string title = view.title.empty() ? "Track " + std::to_string(view.track) : bus_text(view.title);
    const std::string album = bus_text(view.album), artist = bus_text(view.artist);
    r = append_entry(reply, "mpris:trackid", 'o', track_id.c_str());
    if (r >= 0) r = append_entry(reply, "mpris:length", 'x', &length);
    if (r >= 0) r = append_entry(reply, "xesam:title", 's', title.c_str());
    if (r >= 0) r = append_entry(reply, "xesam:trackNumber", 'i', &number);
    if (r >= 0 && !album.empty()) r = append_entry(reply, "xesam:album", 's', album.c_str());
    if (r >= 0 && !artist.empty()) {
        r = sd_bus_message_open_container(reply, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(reply, "s", "xesam:artist");
        if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "as");
        if (r >= 0) r = sd_bus_message_append(reply, "as", 1, artist.c_str());
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

const sd_bus_vtable PLAYER_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Play", "", "", method_play, 0),
    SD_BUS_METHOD("Pause", "", "", method_pause, 0),
    SD_BUS_METHOD("PlayPause", "", "", method_play_pause, 0),
    SD_BUS_METHOD("Stop", "", "", method_stop, 0),
    SD_BUS_METHOD("Next", "", "", method_next, 0),
    SD_BUS_METHOD("Previous", "", "", method_previous, 0),
    SD_BUS_METHOD_WITH_ARGS("Seek", SD_BUS_ARGS("x", Offset), SD_BUS_NO_RESULT, method_seek, 0),
    SD_BUS_METHOD_WITH_ARGS("SetPosition", SD_BUS_ARGS("o", TrackId, "x", Position), SD_BUS_NO_RESULT,
                            method_set_position, 0),
    SD_BUS_METHOD_WITH_ARGS("OpenUri", SD_BUS_ARGS("s", Uri), SD_BUS_NO_RESULT, method_open_uri, 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", get_status, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", get_rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", get_rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", get_rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", get_metadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", get_volume, set_volume, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", get_loop_status, set_loop_status, 0,
                             SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", get_shuffle, set_shuffle, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    // The position moves on by itself: the bus is told only of jumps, by Seeked.
    SD_BUS_PROPERTY("Position", "x", get_position, 0, 0),
    SD_BUS_PROPERTY("CanGoNext", "b", get_with_disc, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanGoPrevious", "b", get_with_disc, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPlay", "b", get_with_disc, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPause", "b", get_with_disc, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanSeek", "b", get_with_disc, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanControl", "b", get_true, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL_WITH_ARGS("Seeked", SD_BUS_ARGS("x", Position), 0),
    SD_BUS_VTABLE_END};

// ---- The name ----------------------------------------------------------------------------------

int ask_name(MprisBus& mpris);

int name_answered(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    MprisBus& mpris = of(userdata);
    if (sd_bus_message_is_method_error(reply, nullptr)) return 0;
    uint32_t answer = 0;
    if (sd_bus_message_read(reply, "u", &answer) < 0) return 0;
    // 1: ours now; 4: ours already. 3: another server of ours holds it, so this one is an instance.
    if (answer == 1 || answer == 4) {
        mpris.named = true;
    } else if (answer == 3 && mpris.name == MPRIS_BUS_NAME) {
        mpris.name = std::string(MPRIS_BUS_NAME) + ".instance" + std::to_string(::getpid());
        ask_name(mpris);
    }
    return 0;
}

int ask_name(MprisBus& mpris) {
    // Asked without waiting, so that a slow bus never holds up the drives. The bus owns the
    // request: closing it drops the answer.
    return sd_bus_call_method_async(mpris.bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "RequestName", name_answered, &mpris, "su",
                                    mpris.name.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */);
}

struct Change {
    bool status, metadata, volume, controls, loop, shuffle;
    bool any() const { return status || metadata || volume || controls || loop || shuffle; }
};

Change change_between(const MprisView& a, const MprisView& b) {
    Change change{};
    change.status = a.status != b.status;
    change.controls = a.disc != b.disc;
    change.metadata = a.disc != b.disc || a.drive != b.drive || a.track != b.track || a.length_us != b.length_us ||
                      a.title != b.title || a.album != b.album || a.artist != b.artist;
    change.volume = a.volume != b.volume;
    change.loop = a.loop != b.loop;
    change.shuffle = a.shuffle != b.shuffle;
    return change;
}

void announce(MprisBus& mpris, const MprisView& view, const Change& change, double now) {
    std::vector<const char*> names;
    if (change.status) names.push_back("PlaybackStatus");
    if (change.metadata) names.push_back("Metadata");
    if (change.volume) names.push_back("Volume");
    if (change.loop) names.push_back("LoopStatus");
    if (change.shuffle) names.push_back("Shuffle");
    if (change.controls)
        for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"}) names.push_back(name);
    names.push_back(nullptr);
    mpris.answering = view;
    sd_bus_emit_properties_changed_strv(mpris.bus, MPRIS_OBJECT_PATH, PLAYER_INTERFACE, const_cast<char**>(names.data()));
    mpris.announced = view;
    mpris.announced_once = true;
    mpris.announced_at = now;
}

// A play that jumped within its track (a search, a seek, a loop back to A) is told to the bus;
// a change of track is told by the metadata instead.
void look_for_jump(MprisBus& mpris, const MprisView& view, double now) {
    const MprisView& before = mpris.seen;
    if (mpris.seen_once && view.disc && before.disc && view.drive == before.drive && view.track == before.track &&
        view.status != MPRIS_STOPPED) {
        const int64_t ran = before.status == MPRIS_PLAYING ? static_cast<int64_t>((now - mpris.seen_at) * 1e6) : 0;
        const int64_t expected = before.position_us + ran;
        if (std::llabs(view.position_us - expected) > JUMP_US)
            sd_bus_emit_signal(mpris.bus, MPRIS_OBJECT_PATH, PLAYER_INTERFACE, "Seeked", "x", view.position_us);
    }
    mpris.seen = view;
    mpris.seen_at = now;
    mpris.seen_once = true;
}

// The drive as the bus is to see it: a command that plays on shows Playing throughout.
MprisView shown_view(MprisBus& mpris, double now) {
    MprisView view = mpris.drives->mpris_view();
    if (mpris.playing_on_until < 0) return view;
    if (now >= mpris.playing_on_until || !view.disc)
        mpris.playing_on_until = -1;
    else
        view.status = MPRIS_PLAYING;
    return view;
}

double monotonic_now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int milliseconds_until(double seconds) { return std::max(0, static_cast<int>(std::ceil(seconds * 1000))); }

void keep_earliest(int& timeout_ms, int candidate_ms) {
    if (candidate_ms >= 0 && (timeout_ms < 0 || candidate_ms < timeout_ms)) timeout_ms = candidate_ms;
}

}  // namespace

std::string mpris_track_id(int16_t drive, int track) {
    return "/org/tunedek/drive/" + std::string(1, static_cast<char>('A' + std::clamp<int16_t>(drive, 0, 25))) +
           "/track/" + std::to_string(track);
}

bool mpris_wanted(const char* tunedek_mpris) {
    if (!tunedek_mpris) return true;
    std::string value = tunedek_mpris;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value != "off";
}

std::string installed_desktop_entry(const char* xdg_data_home, const char* xdg_data_dirs, const char* home) {
    std::vector<std::string> folders;
    if (xdg_data_home && *xdg_data_home)
        folders.push_back(xdg_data_home);
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share");
    const std::string dirs = xdg_data_dirs && *xdg_data_dirs ? xdg_data_dirs : "/usr/local/share:/usr/share";
    for (size_t begin = 0; begin <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', begin), dirs.size());
        if (end > begin) folders.push_back(dirs.substr(begin, end - begin));
        begin = end + 1;
    }
    for (const std::string& folder : folders) {
        struct stat info {};
        if (::stat((folder + "/applications/tunedek.desktop").c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return "tunedek";
    }
    return "";
}

bool mpris_on(const MprisBus& mpris) { return mpris.bus != nullptr; }

bool mpris_open(MprisBus& mpris, const char* address, MprisDrives& drives, const std::string& desktop_entry) {
    mpris_close(mpris);
    if (!address || !*address) return false;
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return false;
    if (sd_bus_set_address(bus, address) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return false;
    }
    mpris.bus = bus;
    mpris.drives = &drives;
    mpris.desktop_entry = desktop_entry;
    mpris.answering = drives.mpris_view();
    const sd_bus_vtable* root = desktop_entry.empty() ? ROOT_VTABLE : ROOT_VTABLE_WITH_ENTRY;
    mpris.name = MPRIS_BUS_NAME;
    if (sd_bus_add_object_vtable(bus, &mpris.root_slot, MPRIS_OBJECT_PATH, ROOT_INTERFACE, root, &mpris) < 0 ||
        sd_bus_add_object_vtable(bus, &mpris.player_slot, MPRIS_OBJECT_PATH, PLAYER_INTERFACE, PLAYER_VTABLE, &mpris) <
            0 ||
        ask_name(mpris) < 0) {
        mpris_close(mpris);
        return false;
    }
    return true;
}

void mpris_close(MprisBus& mpris) {
    for (sd_bus_slot** slot : {&mpris.player_slot, &mpris.root_slot}) {
        sd_bus_slot_unref(*slot);
        *slot = nullptr;
    }
    // Not flushed: a bus that has stopped reading must not hold the server. Closing gives the
    // name back.
    if (mpris.bus) sd_bus_close_unref(mpris.bus);
    mpris.bus = nullptr;
    mpris.named = false;
    mpris.announced_once = false;
    mpris.seen_once = false;
}

void mpris_wait(MprisBus& mpris, double now, pollfd& wait, int& timeout_ms) {
    wait = pollfd{-1, 0, 0};
    timeout_ms = -1;
    if (!mpris.bus) return;
    wait.fd = sd_bus_get_fd(mpris.bus);
    const int events = sd_bus_get_events(mpris.bus);
    wait.events = static_cast<short>(events < 0 ? POLLIN : events);
    uint64_t until = 0;
    if (sd_bus_get_timeout(mpris.bus, &until) >= 0 && until != UINT64_MAX)
        keep_earliest(timeout_ms, milliseconds_until(static_cast<double>(until) / 1e6 - monotonic_now()));
    const MprisView view = shown_view(mpris, now);
    if (mpris.announced_once && change_between(mpris.announced, view).any())
        keep_earliest(timeout_ms, milliseconds_until(mpris.announced_at + MPRIS_ANNOUNCE_SECONDS - now));
    // A pause that lasts past a command's playing on is told then.
    if (mpris.playing_on_until >= 0) keep_earliest(timeout_ms, milliseconds_until(mpris.playing_on_until - now));
    if (view.disc && view.status == MPRIS_PLAYING)
        keep_earliest(timeout_ms, milliseconds_until(static_cast<double>(view.track_left_us + TRACK_WAKE_MARGIN_US) / 1e6));
}

void mpris_step(MprisBus& mpris, double now) {
    if (!mpris.bus) return;
    mpris.now = now;
    while (true) {
        // Each call is answered from the drive as it stands when the call is taken.
        mpris.answering = shown_view(mpris, now);
        const int r = sd_bus_process(mpris.bus, nullptr);
        if (r < 0) {
            // The bus has gone (the desktop session ended): the drives go on without it.
            mpris_close(mpris);
            return;
        }
        if (r == 0) break;
    }
    const MprisView view = shown_view(mpris, now);
    look_for_jump(mpris, view, now);
    if (!mpris.announced_once) {
        // Nobody has been told anything yet: this is where they start from.
        mpris.announced = view;
        mpris.announced_once = true;
        return;
    }
    const Change change = change_between(mpris.announced, view);
    if (change.any() && now - mpris.announced_at >= MPRIS_ANNOUNCE_SECONDS) announce(mpris, view, change, now);
}
