#pragma once
// The CD-ROM extension's two services, as the player's device layer uses them: the
// installation check and "send device driver request". A request is the driver's request
// block, byte for byte; its transfer address stands for the control block passed beside it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/carried_titles.hpp"
#include "platform/drives/player_titles.hpp"
#include "platform/drives/remote_command.hpp"

struct DeviceRequest {
    std::array<uint8_t, 26> bytes{};  // header (13) and command fields, little-endian
    uint8_t* control = nullptr;      // the block the transfer address points at
    uint16_t control_length = 0;
};

struct InstallationCheck {
    int16_t drive_count = 0;  // BX: 0 when no driver is installed
    int16_t first_drive = 0;  // CX: drive number of the first CD-ROM letter (3 = D:)
};

class DriverService {
public:
    virtual ~DriverService() = default;
    virtual InstallationCheck installation_check() = 0;
    // Lets the drive fill in the status word and the control block.
    virtual void send_request(int16_t drive, DeviceRequest& request) = 0;
    // Why the drive shows no disc (a malformed CUE sheet, a missing file), or "".
    virtual std::string disc_problem(int16_t drive) = 0;
    // The titles the disc in the drive names itself (sheet, tags, CD-Text); none without a disc.
    virtual CarriedTitles disc_titles(int16_t) { return {}; }
    // A descriptor that becomes readable when a drive's state changes by itself or by another
    // program's command (a play ends, another player starts one), so that a waiting player
    // need not look for it; -1 when there is none. take_changes() reads it empty.
    virtual int change_fd() { return -1; }
    virtual void take_changes() {}
    // False while the drive does not answer: its state reads as it last stood, and commands fail.
    virtual bool drive_responding(int16_t) { return true; }
    // Counts the times the drives were taken over by a new device that went on where the old one
    // was (a drive server that died and was replaced).
    virtual uint32_t drive_restarts() { return 0; }
    // The desktop's remote control (media keys, playerctl): a player on screen says that it is
    // there and which drive it shows, and whether the drives may be on the session bus; it sends
    // each disc's titles as it has them; it takes what the remote control asked since last time.
    virtual void attach_player(int16_t /*drive*/, bool /*on_bus*/) {}
    virtual void send_player_titles(const PlayerTitles&) {}
    // The player's play modes as the remote control names them: loop (an MprisLoop), shuffle.
    virtual void send_player_modes(uint8_t /*loop*/, bool /*shuffle*/) {}
    virtual std::vector<RemoteCommand> take_remote_commands() { return {}; }
    // Commands it took while waiting for an answer, which the descriptor will not wake it for.
    virtual bool remote_commands_waiting() const { return false; }
};
