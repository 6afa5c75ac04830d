#include "platform/drives/analog_drive.hpp"

#include <algorithm>
#include <cmath>

#include "platform/drives/request_codes.hpp"

namespace {
// The Q channel and the clock may disagree by a frame or so; a position is corrected past this.
constexpr int32_t DRIFT_FRAMES = 2;

int32_t q_position(const cdrom_subchnl& q) { return msf_frames(q.cdsc_absaddr.msf) - PREGAP_FRAMES; }

bool is_ioctl_output(const DeviceRequest& request, uint8_t code) {
    return request.bytes[2] == CMD_IOCTL_OUTPUT && request.control && request.control_length >= 1 &&
           request.control[0] == code;
}

bool failed(const DeviceRequest& request) { return request.bytes[4] & (REQUEST_ERROR >> 8); }
}  // namespace

std::vector<AnalogCommand> analog_commands(const DeviceRequest& request, const DriveState& before,
                                           const DriveState& after, double now) {
    std::vector<AnalogCommand> commands;
    if (failed(request)) return commands;
    const bool was_playing = drive_transport(before, now) == TRANSPORT_PLAYING;
    const bool plays = after.transport == TRANSPORT_PLAYING;
    AnalogCommand command;
    switch (request.bytes[2]) {
        case CMD_PLAY_AUDIO:
            if (plays) {
                command.action = ANALOG_PLAY;
                command.start = after.play_start + PREGAP_FRAMES;
                command.end = after.play_end + PREGAP_FRAMES;
                command.play_serial = after.play_serial;
                commands.push_back(command);
            } else if (was_playing) {
                commands.push_back(AnalogCommand{});  // nothing left to play: the drive pauses
            }
            break;
        case CMD_SEEK:
            command.action = ANALOG_SEEK;
            command.start = after.head_position + PREGAP_FRAMES;
            command.end = after.lead_out;
            commands.push_back(command);
            break;
        case CMD_STOP_AUDIO:
            if (was_playing) commands.push_back(AnalogCommand{});
            break;
        case CMD_RESUME_AUDIO:
            if (before.transport == TRANSPORT_PAUSED && plays) {
                command.action = ANALOG_RESUME;
                command.play_serial = after.play_serial;
                commands.push_back(command);
            }
            break;
        case CMD_IOCTL_OUTPUT:
            if (is_ioctl_output(request, IOCTL_AUDIO_CHANNEL)) {
                command.action = ANALOG_VOLUME;
                command.volume = after.volume;
                commands.push_back(command);
            } else if (is_ioctl_output(request, IOCTL_RESET) && was_playing) {
                commands.push_back(AnalogCommand{});
            }
            break;
        default:
            break;
    }
    return commands;
}

bool analog_send(CdromIoctl& io, const AnalogCommand& command) {
    int error = 0;
    switch (command.action) {
        case ANALOG_PLAY:
            return cdrom_play_msf(io, command.start, command.end, error) >= 0;
        case ANALOG_PAUSE:
            return cdrom_pause(io, error) >= 0;
        case ANALOG_RESUME:
            return cdrom_resume(io, error) >= 0;
        case ANALOG_SEEK:
            // The head moves to the target by playing from there, and stays there paused.
            if (cdrom_play_msf(io, command.start, std::max(command.end, command.start + 1), error) < 0) return false;
            return cdrom_pause(io, error) >= 0;
        case ANALOG_VOLUME:
            return cdrom_set_volume(io, command.volume, error) >= 0;
    }
    return false;
}

bool analog_follow(DriveState& drive, const cdrom_subchnl& q, double now) {
    if (drive.transport != TRANSPORT_PLAYING) return false;
    const int32_t at = std::clamp(q_position(q), drive.play_start, drive.play_end);
    switch (q.cdsc_audiostatus) {
        case CDROM_AUDIO_PLAY: {
            if (std::abs(drive_position(drive, now) - at) <= DRIFT_FRAMES) return false;
            drive.play_started_at = now - static_cast<double>(at - drive.play_start) / FRAMES_PER_SECOND;
            break;
        }
        case CDROM_AUDIO_PAUSED:
            drive.transport = TRANSPORT_PAUSED;
            drive.resume_position = at;
            break;
        case CDROM_AUDIO_COMPLETED:
            drive_end_play(drive);
            return true;
        case CDROM_AUDIO_ERROR:
        case CDROM_AUDIO_NO_STATUS:
            drive.transport = TRANSPORT_STOPPED;
            drive.resume_position = 0;
            drive.head_position = at;
            break;
        default:
            return false;  // the drive cannot say
    }
    ++drive.generation;
    return true;
}

void analog_adopt(DriveState& drive, const cdrom_subchnl& q, double now) {
    const int32_t lead_out = drive.lead_out - PREGAP_FRAMES;
    const int32_t at = std::clamp(q_position(q), 0, lead_out);
    if (q.cdsc_audiostatus != CDROM_AUDIO_PLAY && q.cdsc_audiostatus != CDROM_AUDIO_PAUSED) return;
    drive.play_start = at;
    drive.play_end = lead_out;
    drive.play_started_at = now;
    ++drive.play_serial;
    if (q.cdsc_audiostatus == CDROM_AUDIO_PLAY) {
        drive.transport = TRANSPORT_PLAYING;
    } else {
        drive.transport = TRANSPORT_PAUSED;
        drive.resume_position = at;
    }
    ++drive.generation;
}
