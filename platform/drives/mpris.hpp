#pragma once
// The drives on the desktop's session bus as an MPRIS 2 media player, so that media keys,
// playerctl, panel widgets and phone remotes see the current drive and move it. The bus's
// descriptor joins the drive server's wait: nothing here wakes while nothing changes, except
// once when a playing drive reaches its next track.
#include <poll.h>

#include <cstdint>
#include <string>

#include "platform/drives/remote_command.hpp"

struct sd_bus;
struct sd_bus_slot;

constexpr const char* MPRIS_BUS_NAME = "org.mpris.MediaPlayer2.tunedek";
constexpr const char* MPRIS_OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* MPRIS_NO_TRACK = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* MPRIS_IDENTITY = "Tunedek";
// At most this often the bus hears that the drive changed; later changes wait their turn.
constexpr double MPRIS_ANNOUNCE_SECONDS = 0.25;

enum MprisStatus : uint8_t { MPRIS_STOPPED, MPRIS_PLAYING, MPRIS_PAUSED };
// LoopStatus: None, Track (the player's repeat One), Playlist (All, and Drv over the drives).
enum MprisLoop : uint8_t { MPRIS_LOOP_NONE, MPRIS_LOOP_TRACK, MPRIS_LOOP_PLAYLIST, MPRIS_LOOPS };
static_assert(MPRIS_LOOPS == PLAYER_LOOPS, "the player's modes go over the socket as the bus names them");
// A command that plays on (Next, Previous, a seek) may pass through a pause or a stop on its
// way; for this long after it the bus is not told of one unless it lasts.
constexpr double MPRIS_PLAY_ON_SECONDS = 1.0;

// The current drive as the bus shows it, taken afresh whenever it is asked for.
struct MprisView {
    int16_t drive = 3;   // 3 = D:
    bool disc = false;   // a readable disc in the closed tray
    MprisStatus status = MPRIS_STOPPED;
    int track = 0;       // 1..track_count with a disc
    int track_count = 0;
    int32_t track_start = 0;    // HSG frame
    int64_t length_us = 0;      // of the track
    int64_t position_us = 0;    // within the track
    int64_t track_left_us = 0;  // while playing: until the drive is in the next track
    int volume = 99;            // 0..99, the player's volume scale
    std::string title, album, artist;  // UTF-8; "" when not known
    // The play modes of the player on screen; a drive alone has none, and plays straight through.
    bool modes = false;
    MprisLoop loop = MPRIS_LOOP_NONE;
    bool shuffle = false;
};

// What the bus is served from and what it hands its commands to: the drive server's drives,
// or a test's fake.
class MprisDrives {
public:
    virtual ~MprisDrives() = default;
    virtual MprisView mpris_view() = 0;
    virtual void mpris_command(const RemoteCommand& command) = 0;
};

struct MprisBus {
    sd_bus* bus = nullptr;  // nullptr: not on the bus
    sd_bus_slot* root_slot = nullptr;
    sd_bus_slot* player_slot = nullptr;
    MprisDrives* drives = nullptr;
    std::string desktop_entry;  // "" when none is installed
    std::string name;           // the well-known name asked for, then held
    bool named = false;
    // What the bus was last told, and when; whether a change waits for its turn.
    MprisView announced;
    bool announced_once = false;
    double announced_at = -1e9;
    // The view at the last step, for telling a jump of the position from a play going on.
    MprisView seen;
    double seen_at = 0;
    bool seen_once = false;
    // Answering a call: the view taken for it, which every property of the answer reads.
    MprisView answering;
    // The time of the step that answers, and until when a command that plays on shows Playing.
    double now = 0;
    double playing_on_until = -1;
};

// Joins the session bus at `address` (DBUS_SESSION_BUS_ADDRESS) and asks for the name, or for
// the name with ".instance" and the process id when another server holds it. False, quietly,
// when there is no address or no bus answers there: the drives work on without it.
bool mpris_open(MprisBus& mpris, const char* address, MprisDrives& drives, const std::string& desktop_entry = "");
void mpris_close(MprisBus& mpris);
bool mpris_on(const MprisBus& mpris);

// What the wait is to watch (a descriptor of -1 when not on the bus), and the latest moment to
// come back in milliseconds from `now` (-1: none), for a change that waits its turn, a track
// that ends, or the bus's own timers. `now` is monotonic_seconds().
void mpris_wait(MprisBus& mpris, double now, pollfd& wait, int& timeout_ms);
// After every wait: answers what came over the bus, and tells it what changed (or that the
// position jumped). Leaves the bus when it has gone away.
void mpris_step(MprisBus& mpris, double now);

// The trackid of track `track` of drive `drive`: /org/tunedek/drive/D/track/5.
std::string mpris_track_id(int16_t drive, int track);
// TUNEDEK_MPRIS: only "off" (any case) turns it off.
bool mpris_wanted(const char* tunedek_mpris);
// The name of an installed desktop file for the program ("tunedek" for tunedek.desktop), or "":
// looked for in the applications folders of XDG_DATA_HOME and XDG_DATA_DIRS.
std::string installed_desktop_entry(const char* xdg_data_home, const char* xdg_data_dirs, const char* home);
