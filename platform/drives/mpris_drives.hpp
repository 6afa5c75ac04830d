#pragma once
// The drive server's side of the desktop's remote control: which drive the bus shows, what it
// shows of it, and who carries out what the bus asks. While a player is attached, the commands
// go to it, so that its PlayList, repeat modes and pause steps apply as for its own keys; with
// none, the drive acts as a plain CD player and steps through the disc's tracks in order.
#include <cstdint>
#include <vector>

#include "platform/drives/carried_titles.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/drives/mpris.hpp"
#include "platform/drives/player_titles.hpp"
#include "platform/drives/virtual_drive.hpp"

// The bus's view of drive `drive` in `state` at `now`: titles from those the player sent for
// this disc (`titles`, nullptr for none), else from what the disc carries.
MprisView drive_mpris_view(const DriveState& state, int16_t drive, double now, const PlayerTitles* titles,
                           const CarriedTitles& carried);

// Carries out `command` on drive `drive` (its state `state` at `now`) as a plain CD player:
// Play resumes a pause or plays from the track under the head (track 1 after the disc's end) to
// the end of the disc; Next and Previous go round the disc's tracks, playing on when it plays
// and cueing when it does not; a seek plays on from its frame.
void plain_drive_command(DriverService& drives, const DriveState& state, double now, const RemoteCommand& command);

class ServerMprisDrives final : public MprisDrives {
public:
    // `drives` takes the commands (`local`, or a service in front of it); `local` is read.
    ServerMprisDrives(DriverService& drives, LocalDrives& local);
    MprisView mpris_view() override;
    void mpris_command(const RemoteCommand& command) override;

    // The attached player's socket (-1: none), which the commands are sent to.
    int player_fd = -1;
    // The drive the attached player shows (it stays current after the player has gone).
    int16_t current_drive = FIRST_LOCAL_DRIVE;
    // By drive index (0 for D:), as the player last sent them.
    std::vector<PlayerTitles> titles;
    // The attached player's play modes, as it last sent them.
    MprisLoop loop = MPRIS_LOOP_NONE;
    bool shuffle = false;

private:
    // With no player, a playing drive is shown over the current one when that is idle.
    size_t shown_index(double now);
    DriverService& drives_;
    LocalDrives& local_;
};
