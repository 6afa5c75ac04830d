#pragma once
// What a virtual drive keeps when its server leaves or dies, as a real drive keeps its tray and
// its disc while the computer restarts: the tray and its lock, the changer's disc, the four
// volumes and the transport (where it stood, or where a play started and when, so that the next
// server can work out where the play would be now). One line per drive in a small file beside
// the mixer settings, written when any of it changes (not as a play moves on).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/virtual_drive.hpp"

struct KeptDrive {
    size_t index = 0;         // 0 for D:
    std::string source;       // the drive list's entry, as resolved
    size_t changer_slot = 0;  // the changer's disc in the tray
    // The disc it was kept with: its kept play applies only to the same disc.
    int highest_track = 0;
    int32_t lead_out = 0;
    bool door_open = false;
    bool locked = false;
    std::array<uint8_t, 4> volume{255, 255, 255, 255};
    DriveTransport transport = TRANSPORT_STOPPED;
    int32_t play_start = 0, play_end = 0;  // HSG frames
    double play_started_wall = 0;          // seconds since the epoch
    int32_t resume_position = 0, head_position = 0;
};

// The seconds since the epoch now, by the wall clock: the kept times outlive the process.
double wall_seconds();
// What of `state` is kept; `now` is the drives' clock and `wall_now` the wall clock at one moment.
KeptDrive keep_drive(const DriveState& state, size_t index, const std::string& source, size_t changer_slot,
                     double now, double wall_now);
// Whether any kept part of a drive's state differs (a play moving on changes none of them).
bool kept_parts_differ(const DriveState& a, const DriveState& b);

std::string format_kept_drives(const std::vector<KeptDrive>& drives);
// The drives of a kept file; a line that is not one of ours is passed over.
std::vector<KeptDrive> parse_kept_drives(const std::string& text);

// Puts what was kept on a drive that has just loaded its disc: its tray, lock and volumes, and
// its transport when the disc is the one it was kept with. A play goes on from where it would be
// at `wall_now`, or has stopped where it would have ended.
void restore_kept_drive(DriveState& drive, const KeptDrive& kept, double now, double wall_now);
