#pragma once
// A drive that plays by itself, through its own analog output: the transport the player sees is
// the virtual drive's, and each command it takes is passed on to the drive's own transport
// through the Linux CD-ROM ioctls. The drive's Q channel keeps the position honest.
//
// STOP AUDIO on a paused drive only forgets where to resume (the drive stays paused, it does not
// spin down); SEEK, which Linux lacks, is a play from the target and a pause there.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/drives/cdrom_ioctl.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/virtual_drive.hpp"

enum AnalogAction : uint8_t { ANALOG_PLAY, ANALOG_PAUSE, ANALOG_RESUME, ANALOG_SEEK, ANALOG_VOLUME };

struct AnalogCommand {
    AnalogAction action = ANALOG_PAUSE;
    int32_t start = 0, end = 0;  // Red Book frames, for a play ([start, end)) or a seek (start)
    std::array<uint8_t, 4> volume{};
    uint32_t play_serial = 0;  // of the play the drive is to sound, for a play or a resume
};

// What the drive must do now that `request` has moved the model from `before` to `after` (at `now`).
std::vector<AnalogCommand> analog_commands(const DeviceRequest& request, const DriveState& before,
                                           const DriveState& after, double now);
// Passes one to the drive. False when the drive refused it.
bool analog_send(CdromIoctl& io, const AnalogCommand& command);

// Brings a playing model in line with the drive's Q channel, read at `now`: the position when it
// has drifted, a play the drive ended, paused or gave up. True when the model changed.
bool analog_follow(DriveState& drive, const cdrom_subchnl& q, double now);
// A disc just read in a drive that is already playing or paused (another program, or the server
// before this one, left it so): the model takes the drive's play up, to the end of the disc.
void analog_adopt(DriveState& drive, const cdrom_subchnl& q, double now);
