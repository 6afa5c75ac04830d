#pragma once
// The resident drive server: the program in its server mode keeps the drives of one drive
// configuration for every player of the user, so a disc goes on playing when the player that
// started it ends. It answers requests on a Unix socket and publishes each drive's state in a
// shared page, from which the players answer the read-only requests themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/drives/virtual_drive.hpp"
#include "platform/sound/sound_card.hpp"

// `tunedek --drive-server [--ready-fd=N]`: serves the configuration named by TUNEDEK_CDROM and
// TUNEDEK_AUDIO until it has been idle for TUNEDEK_DRIVE_IDLE seconds (60 when unset). One byte
// goes to descriptor N once the socket takes connections, whether this server or one already
// running serves them. Returns the exit code.
int drive_server_main(int argc, char** argv);

struct DriveServerSetup {
    DriveServerAddress address;
    int16_t drive_count = 0;
    int16_t first_drive = 3;
    double idle_seconds = 60;  // with no client and no drive playing
    int stop_fd = -1;          // when readable, the server leaves (a signal arrived)
    int ready_fd = -1;         // gets one byte once connections are taken, then is closed
    // The sound card beside the drives, whose DSP input hears them (nullptr: none), and the file
    // its mixer settings are kept in ("" for none).
    SoundCard* card = nullptr;
    std::string mixer_path;
    // The desktop's session bus the drives are offered on as an MPRIS player ("" for none), and
    // whether they may be (TUNEDEK_MPRIS); an attached player's MPRIS setting decides after.
    std::string bus_address;
    bool mpris = true;
    std::string desktop_entry;
};

// What a server holds while it serves: the listening socket and the shared page.
struct DriveServerPlace {
    int listen_fd = -1;
    int state_fd = -1;       // read-write, the server's own mapping
    int state_read_fd = -1;  // read-only, handed to each client
    DrivePage page;
};

enum class DriveServerClaim { CLAIMED, ALREADY_RUNNING, FAILED };

// Takes the configuration's name under its lock: ALREADY_RUNNING when a server answers on the
// socket, else a stale socket and page are replaced by this server's own.
DriveServerClaim claim_drive_server(const DriveServerSetup& setup, DriveServerPlace& place);
// Serves until idle or stopped: `drives` answers the requests (`local`, or a service in front
// of it), and the page shows `local`'s drives after each request and each time an audio thread
// moves a heard position. Unlinks the socket and the page before it returns.
void serve_drives(DriverService& drives, LocalDrives& local, DriveServerPlace& place, const DriveServerSetup& setup);
// Gives up the name: unlinks the socket and the page (under the lock) and closes everything.
void release_drive_server(DriveServerPlace& place, const DriveServerSetup& setup);
// Writes the ready byte (when there is a descriptor) and closes it.
void signal_drive_server_ready(int& ready_fd);
