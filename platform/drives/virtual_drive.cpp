#include "platform/drives/virtual_drive.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drives/request_codes.hpp"

namespace {
// Device Status parameter bits beyond the door: reads data and plays audio, has audio channel
// control, takes HSG and Red Book addresses; and "no disc".
constexpr uint32_t DEVICE_DOOR_OPEN = 1u << 0, DEVICE_UNLOCKED = 1u << 1, DEVICE_PLAYS_AUDIO = 1u << 4,
                   DEVICE_CHANNEL_CONTROL = 1u << 8, DEVICE_RED_BOOK = 1u << 9, DEVICE_NO_DISC = 1u << 11;

constexpr uint8_t ADDRESS_RED_BOOK = 1;
constexpr uint8_t Q_ADR_POSITION = 1;

// A heard part that is a whole number of frames must not read as one frame less for rounding.
constexpr double FRAME_ROUNDING = 1e-6;

double frames_heard_at(const DriveState& drive, double now) {
    const double heard = drive.frames_heard;
    if (!(drive.frames_handed > heard)) return heard;
    return std::min(drive.frames_handed, heard + std::max(0.0, now - drive.heard_at) * FRAMES_PER_SECOND);
}

struct Answer {
    bool failed = false;
    uint16_t code = 0;
};

Answer fail(uint16_t code) { return Answer{true, code}; }

int32_t get_dword(const DeviceRequest& request, size_t offset) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(request.bytes[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// A Red Book address as a request carries it: frame, second, minute, unused.
int32_t packed_red_book_to_hsg(int32_t packed) {
    const auto bits = static_cast<uint32_t>(packed);
    const int32_t frame = static_cast<int32_t>(bits & 0xFF), second = static_cast<int32_t>((bits >> 8) & 0xFF),
                  minute = static_cast<int32_t>((bits >> 16) & 0xFF);
    return minute * FRAMES_PER_MINUTE + second * FRAMES_PER_SECOND + frame - PREGAP_FRAMES;
}

int32_t request_address(const DeviceRequest& request, size_t offset) {
    const int32_t value = get_dword(request, offset);
    return request.bytes[13] == ADDRESS_RED_BOOK ? packed_red_book_to_hsg(value) : value;
}

void put_msf(uint8_t* block, size_t minute, size_t second, size_t frame, int32_t frames) {
    if (frames < 0) frames = 0;
    block[minute] = static_cast<uint8_t>(frames / FRAMES_PER_MINUTE);
    block[second] = static_cast<uint8_t>(frames / FRAMES_PER_SECOND % 60);
    block[frame] = static_cast<uint8_t>(frames % FRAMES_PER_SECOND);
}

// frame, second, minute, 0 at `offset`.
void put_packed_red_book(uint8_t* block, size_t offset, int32_t red_book) {
    put_msf(block, offset + 2, offset + 1, offset, red_book);
    block[offset + 3] = 0;
}

int32_t lead_out_hsg(const DriveState& drive) { return drive.lead_out - PREGAP_FRAMES; }

int32_t first_track_hsg(const DriveState& drive) {
    return drive.highest_track >= 1 ? drive.track_start[drive.lowest_track] - PREGAP_FRAMES : 0;
}

// The track under a Red Book address: the last one starting at or before it.
int track_at(const DriveState& drive, int32_t red_book) {
    int track = drive.lowest_track;
    for (int k = drive.lowest_track; k <= drive.highest_track; ++k) {
        if (drive.track_start[static_cast<size_t>(k)] <= red_book) track = k;
    }
    return track;
}

bool has_block(const DeviceRequest& request, uint16_t size) {
    return request.control != nullptr && request.control_length >= size;
}

void finish(const DriveState& drive, double now, DeviceRequest& request, Answer answer) {
    uint16_t status = REQUEST_DONE;
    if (drive_transport(drive, now) == TRANSPORT_PLAYING) status |= REQUEST_BUSY;
    if (answer.failed) status |= REQUEST_ERROR | answer.code;
    request.bytes[3] = static_cast<uint8_t>(status & 0xFF);
    request.bytes[4] = static_cast<uint8_t>(status >> 8);
}

Answer read_device_status(const DriveState& drive, uint8_t* block) {
    uint32_t params = DEVICE_PLAYS_AUDIO | DEVICE_CHANNEL_CONTROL | DEVICE_RED_BOOK;
    if (drive.door_open) params |= DEVICE_DOOR_OPEN;
    if (!drive.locked) params |= DEVICE_UNLOCKED;
    if (!drive.disc_present) params |= DEVICE_NO_DISC;
    for (size_t i = 0; i < 4; ++i) block[1 + i] = static_cast<uint8_t>(params >> (8 * i));
    return {};
}

Answer read_disc_info(const DriveState& drive, uint8_t* block) {
    block[1] = drive.lowest_track;
    block[2] = drive.highest_track;
    put_packed_red_book(block, 3, drive.lead_out);
    return {};
}

Answer read_track_info(const DriveState& drive, uint8_t* block) {
    const int track = block[1];
    if (track < drive.lowest_track || track > drive.highest_track) return fail(ERROR_SECTOR_NOT_FOUND);
    put_packed_red_book(block, 2, drive.track_start[static_cast<size_t>(track)]);
    block[6] = drive.track_control[static_cast<size_t>(track)];
    return {};
}

Answer read_qchannel(const DriveState& drive, double now, uint8_t* block) {
    const int32_t red_book = drive_position(drive, now) + PREGAP_FRAMES;
    const int track = track_at(drive, red_book);
    block[1] = static_cast<uint8_t>((drive.track_control[static_cast<size_t>(track)] & 0xF0) | Q_ADR_POSITION);
    block[2] = static_cast<uint8_t>(track);
    block[3] = 1;
    put_msf(block, 4, 5, 6, red_book - drive.track_start[static_cast<size_t>(track)]);
    block[7] = 0;
    put_msf(block, 8, 9, 10, red_book);
    return {};
}

Answer read_audio_status(const DriveState& drive, double now, uint8_t* block) {
    std::memset(block + 1, 0, 10);
    switch (drive_transport(drive, now)) {
        case TRANSPORT_PLAYING:
            put_packed_red_book(block, 3, drive.play_start + PREGAP_FRAMES);
            put_packed_red_book(block, 7, drive.play_end + PREGAP_FRAMES);
            break;
        case TRANSPORT_PAUSED:
            block[1] = AUDIO_PAUSED;
            put_packed_red_book(block, 3, drive.resume_position + PREGAP_FRAMES);
            put_packed_red_book(block, 7, drive.play_end + PREGAP_FRAMES);
            break;
        case TRANSPORT_STOPPED:
            // A play past its end reads as stopped before the drive has settled it.
            if (drive.play_ended || drive.transport == TRANSPORT_PLAYING) block[1] = AUDIO_PLAY_ENDED;
            break;
    }
    return {};
}

Answer answer_read(const DriveState& drive, double now, DeviceRequest& request) {
    if (!has_block(request, 1)) return fail(ERROR_GENERAL_FAILURE);
    uint8_t* block = request.control;
    const uint8_t code = block[0];
    const bool disc_read =
        code == IOCTL_AUDIO_DISK_INFO || code == IOCTL_AUDIO_TRACK_INFO || code == IOCTL_AUDIO_QCHANNEL;
    if (disc_read && !drive_ready(drive)) return fail(ERROR_NOT_READY);
    switch (code) {
        case IOCTL_DEVICE_STATUS:
            return has_block(request, 5) ? read_device_status(drive, block) : fail(ERROR_GENERAL_FAILURE);
        case IOCTL_AUDIO_DISK_INFO:
            return has_block(request, 7) ? read_disc_info(drive, block) : fail(ERROR_GENERAL_FAILURE);
        case IOCTL_AUDIO_TRACK_INFO:
            return has_block(request, 7) ? read_track_info(drive, block) : fail(ERROR_GENERAL_FAILURE);
        case IOCTL_AUDIO_QCHANNEL:
            return has_block(request, 11) ? read_qchannel(drive, now, block) : fail(ERROR_GENERAL_FAILURE);
        case IOCTL_AUDIO_STATUS:
            return has_block(request, 11) ? read_audio_status(drive, now, block) : fail(ERROR_GENERAL_FAILURE);
        case IOCTL_AUDIO_CHANNEL_INFO:
            if (!has_block(request, 9)) return fail(ERROR_GENERAL_FAILURE);
            // Each output channel is fed by the input channel of its number, as set.
            for (size_t i = 0; i < 4; ++i) {
                block[1 + 2 * i] = static_cast<uint8_t>(i);
                block[2 + 2 * i] = drive.volume[i];
            }
            return {};
        default:
            return fail(ERROR_UNKNOWN_COMMAND);
    }
}

void forget_resume(DriveState& drive) {
    drive.resume_position = 0;
    drive.resume_offset = 0;
}

void stop_here(DriveState& drive, double now) {
    drive.head_position = drive_position(drive, now);
    drive.transport = TRANSPORT_STOPPED;
    forget_resume(drive);
}

void pause_at_pair(DriveState& drive, int64_t pair) {
    pair = std::clamp<int64_t>(pair, int64_t{drive.play_start} * DRIVE_PAIRS_PER_FRAME,
                               int64_t{drive.play_end} * DRIVE_PAIRS_PER_FRAME);
    drive.resume_position = static_cast<int32_t>(pair / DRIVE_PAIRS_PER_FRAME);
    drive.resume_offset = static_cast<int32_t>(pair % DRIVE_PAIRS_PER_FRAME);
}

Answer answer_control(DriveState& drive, double now, DeviceRequest& request) {
    if (!has_block(request, 1)) return fail(ERROR_GENERAL_FAILURE);
    const uint8_t* block = request.control;
    switch (block[0]) {
        case IOCTL_EJECT:
            if (drive.locked) return fail(ERROR_GENERAL_FAILURE);
            if (!drive.door_open) {
                stop_here(drive, now);
                drive.door_open = true;
            }
            return {};
        case IOCTL_LOCK_DOOR:
            if (!has_block(request, 2)) return fail(ERROR_GENERAL_FAILURE);
            drive.locked = block[1] != 0;
            return {};
        case IOCTL_RESET:
            stop_here(drive, now);
            return {};
        case IOCTL_AUDIO_CHANNEL:
            if (!has_block(request, 9)) return fail(ERROR_GENERAL_FAILURE);
            for (size_t i = 0; i < 4; ++i) drive.volume[i] = block[2 + 2 * i];
            return {};
        case IOCTL_CLOSE_TRAY:
            if (drive.door_open) {
                // The disc is read afresh, with the head at its first track.
                drive.door_open = false;
                drive.transport = TRANSPORT_STOPPED;
                forget_resume(drive);
                drive.head_position = first_track_hsg(drive);
            }
            return {};
        default:
            return fail(ERROR_UNKNOWN_COMMAND);
    }
}

void begin_play(DriveState& drive, int32_t start, double now, int32_t offset = 0) {
    drive.transport = TRANSPORT_PLAYING;
    drive.play_start = start;
    drive.play_offset = drive.audible ? offset : 0;
    drive.play_started_at = now;
    ++drive.play_serial;
    drive.frames_heard = drive.frames_handed = static_cast<double>(drive.play_offset) / DRIVE_PAIRS_PER_FRAME;
    drive.heard_at = now;
}

Answer answer_seek(DriveState& drive, const DeviceRequest& request) {
    if (!drive_ready(drive)) return fail(ERROR_NOT_READY);
    drive.transport = TRANSPORT_STOPPED;
    forget_resume(drive);
    drive.head_position = std::clamp(request_address(request, 20), 0, lead_out_hsg(drive));
    return {};
}

Answer answer_play(DriveState& drive, double now, const DeviceRequest& request) {
    if (!drive_ready(drive)) return fail(ERROR_NOT_READY);
    const int32_t lead_out = lead_out_hsg(drive);
    const int32_t start = std::clamp(request_address(request, 14), 0, lead_out);
    const int32_t count = get_dword(request, 18);
    // No count, or one that runs past the disc, plays to the lead-out.
    const int64_t wanted_end = static_cast<int64_t>(start) + count;
    const int32_t end = count <= 0 || wanted_end > lead_out ? lead_out : static_cast<int32_t>(wanted_end);
    forget_resume(drive);
    if (start >= end) {
        // Nothing left to play: the play is over as soon as it began.
        drive.transport = TRANSPORT_STOPPED;
        drive.head_position = end;
        drive.play_ended = true;
        return {};
    }
    drive.play_end = end;
    begin_play(drive, start, now);
    return {};
}

Answer answer_stop(DriveState& drive, double now) {
    switch (drive.transport) {
        case TRANSPORT_PLAYING:
            // The first STOP AUDIO only pauses, keeping where to resume: the sample heard last,
            // when the sound is heard.
            if (drive.audible) {
                const int64_t heard = std::llround(frames_heard_at(drive, now) * DRIVE_PAIRS_PER_FRAME);
                pause_at_pair(drive, int64_t{drive.play_start} * DRIVE_PAIRS_PER_FRAME + heard);
            } else {
                drive.resume_position = drive_position(drive, now);
                drive.resume_offset = 0;
            }
            drive.transport = TRANSPORT_PAUSED;
            break;
        case TRANSPORT_PAUSED:
            drive.head_position = drive.resume_position;
            forget_resume(drive);
            drive.transport = TRANSPORT_STOPPED;
            break;
        case TRANSPORT_STOPPED:
            break;
    }
    return {};
}

Answer answer_resume(DriveState& drive, double now) {
    if (!drive_ready(drive)) return fail(ERROR_NOT_READY);
    if (drive.transport != TRANSPORT_PAUSED) return {};
    begin_play(drive, drive.resume_position, now, drive.resume_offset);
    forget_resume(drive);
    return {};
}
}  // namespace

DriveTransport drive_transport(const DriveState& drive, double now) {
    if (drive.transport == TRANSPORT_PLAYING && drive_position(drive, now) >= drive.play_end) return TRANSPORT_STOPPED;
    return drive.transport;
}


int32_t drive_position(const DriveState& drive, double now) {
    switch (drive.transport) {
        case TRANSPORT_PLAYING: {
            if (drive.audible) {
                const double heard = std::floor(frames_heard_at(drive, now) + FRAME_ROUNDING);
                if (!(heard < static_cast<double>(drive.play_end - drive.play_start))) return drive.play_end;
                return drive.play_start + static_cast<int32_t>(std::max(0.0, heard));
            }
            const double played = std::floor(std::max(0.0, now - drive.play_started_at) * FRAMES_PER_SECOND);
            if (!(played < static_cast<double>(drive.play_end - drive.play_start))) return drive.play_end;
            return drive.play_start + static_cast<int32_t>(played);
        }
        case TRANSPORT_PAUSED:
            return drive.resume_position;
        case TRANSPORT_STOPPED:
            break;
    }
    return drive.head_position;
}

bool drive_ready(const DriveState& drive) { return !drive.door_open && drive.disc_present && drive.disc_readable; }

void drive_settle(DriveState& drive, double now) {
    if (drive.transport != TRANSPORT_PLAYING || drive_transport(drive, now) == TRANSPORT_PLAYING) return;
    drive_end_play(drive);
}

void drive_end_play(DriveState& drive) {
    drive.head_position = drive.play_end;
    drive.play_ended = true;
    drive.transport = TRANSPORT_STOPPED;
    forget_resume(drive);
    ++drive.generation;
}

void drive_pause_heard(DriveState& drive, uint32_t serial, int64_t heard_pairs) {
    if (drive.transport != TRANSPORT_PAUSED || drive.play_serial != serial) return;
    pause_at_pair(drive, int64_t{drive.play_start} * DRIVE_PAIRS_PER_FRAME + drive.play_offset + heard_pairs);
    ++drive.generation;
}

bool is_read_only_request(const DeviceRequest& request) { return request.bytes[2] == CMD_IOCTL_INPUT; }

void virtual_drive_read(const DriveState& drive, double now, DeviceRequest& request) {
    Answer answer;
    if (request.bytes[0] != 13)
        answer = fail(ERROR_BAD_LENGTH);
    else if (!is_read_only_request(request))
        answer = fail(ERROR_UNKNOWN_COMMAND);
    else
        answer = answer_read(drive, now, request);
    finish(drive, now, request, answer);
}

void virtual_drive_request(DriveState& drive, double now, DeviceRequest& request) {
    if (is_read_only_request(request)) {
        virtual_drive_read(drive, now, request);
        return;
    }
    drive_settle(drive, now);
    // After a stop, a seek, a new play or the door, the last play no longer ran to its end;
    // a volume or a lock leaves it as it is.
    const bool keeps_transport = request.bytes[2] == CMD_IOCTL_OUTPUT && request.control &&
                                 request.control_length >= 1 &&
                                 (request.control[0] == IOCTL_AUDIO_CHANNEL || request.control[0] == IOCTL_LOCK_DOOR);
    if (!keeps_transport) drive.play_ended = false;
    Answer answer;
    if (request.bytes[0] != 13) {
        answer = fail(ERROR_BAD_LENGTH);
    } else {
        switch (request.bytes[2]) {
            case CMD_IOCTL_OUTPUT:
                answer = answer_control(drive, now, request);
                break;
            case CMD_SEEK:
                answer = answer_seek(drive, request);
                break;
            case CMD_PLAY_AUDIO:
                answer = answer_play(drive, now, request);
                break;
            case CMD_STOP_AUDIO:
                answer = answer_stop(drive, now);
                break;
            case CMD_RESUME_AUDIO:
                answer = answer_resume(drive, now);
                break;
            default:
                answer = fail(ERROR_UNKNOWN_COMMAND);
                break;
        }
    }
    if (!answer.failed) ++drive.generation;
    finish(drive, now, request, answer);
}

void drive_insert_disc(DriveState& drive, const int32_t* red_book_starts, int count, int32_t lead_out) {
    count = std::clamp(count, 0, DRIVE_MAX_TRACKS);
    drive.track_start.fill(0);
    drive.track_control.fill(0);
    for (int k = 1; k <= count; ++k) drive.track_start[static_cast<size_t>(k)] = red_book_starts[k - 1];
    drive.lowest_track = count > 0 ? 1 : 0;
    drive.highest_track = static_cast<uint8_t>(count);
    drive.lead_out = lead_out;
    drive.disc_present = count > 0;
    drive.disc_readable = count > 0;
    drive.door_open = false;
    drive.transport = TRANSPORT_STOPPED;
    drive.play_ended = false;
    forget_resume(drive);
    drive.play_start = drive.play_end = 0;
    ++drive.play_serial;
    drive.head_position = first_track_hsg(drive);
    drive.problem[0] = '\0';
}

void drive_set_problem(DriveState& drive, const std::string& text) {
    const size_t length = std::min(text.size(), static_cast<size_t>(DRIVE_PROBLEM_SIZE - 1));
    std::memcpy(drive.problem, text.data(), length);
    drive.problem[length] = '\0';
}

std::string drive_problem(const DriveState& drive) {
    return std::string(drive.problem, strnlen(drive.problem, sizeof drive.problem));
}
