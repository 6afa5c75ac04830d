#pragma once
// One CD-ROM drive as the device layer sees it: a transport that plays on its own (by the
// audio heard, or by the clock for a silent disc), a door, four channel volumes and the disc in
// the tray. Its whole state is one plain record
// of fixed size, so that it can be copied into shared memory and read by another process.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/drives/driver_service.hpp"

constexpr int DRIVE_MAX_TRACKS = 99;
constexpr int32_t DRIVE_PAIRS_PER_FRAME = 588;  // stereo sample pairs in a frame of 1/75 s
constexpr int DRIVE_PROBLEM_SIZE = 256;

enum DriveTransport : uint8_t { TRANSPORT_STOPPED, TRANSPORT_PLAYING, TRANSPORT_PAUSED };

// Addresses: the disc's table is in Red Book frames (track 1 of an ordinary disc at 150);
// transport positions are in HSG frames (Red Book - 150), as PLAY AUDIO and SEEK give them.
struct DriveState {
    // Advances with every command the drive takes and every disc load, so a copy can be seen to be stale.
    uint32_t generation = 0;

    bool door_open = false;
    bool locked = false;
    bool disc_present = false;   // a disc lies in the tray
    bool disc_readable = false;  // and its table could be read

    uint8_t lowest_track = 0;
    uint8_t highest_track = 0;
    std::array<int32_t, DRIVE_MAX_TRACKS + 1> track_start{};    // Red Book frames, by track number
    std::array<uint8_t, DRIVE_MAX_TRACKS + 1> track_control{};  // control nibble in bits 4..7
    int32_t lead_out = 0;                                       // Red Book frames

    DriveTransport transport = TRANSPORT_STOPPED;
    int32_t play_start = 0;       // HSG frame where the current play (re)started
    int32_t play_end = 0;         // HSG frame where it ends (exclusive); kept while paused
    double play_started_at = 0;   // monotonic seconds when the play (re)started
    int32_t resume_position = 0;  // HSG frame a paused play continues from
    int32_t resume_offset = 0;    // and the pair in it where its sound stopped
    int32_t play_offset = 0;      // the pair of play_start where the sound of the play begins
    int32_t head_position = 0;    // HSG frame a stopped drive reports: where a seek or a play left it
    // The drive stopped because its last play ran to its end; any command that moves the
    // transport (a stop, a seek, a play, the door) clears it. A stop is not an end of play.
    bool play_ended = false;

    std::array<uint8_t, 4> volume{255, 255, 255, 255};

    // A drive whose disc has sound and an audio thread playing it: its position while it plays
    // is that of the audio heard. Others run by the clock from play_started_at.
    bool audible = false;
    // Advances with every play or resume and every disc load, so the audio thread can tell a
    // new play of the same range from the one it was sounding.
    uint32_t play_serial = 0;
    // Of the current play, in frames from play_start (fractions count samples, and the play's
    // sound begins at play_offset): how much had been heard at heard_at (monotonic seconds), and
    // how much had been handed to the device.
    // Between two measurements the heard part runs on by the clock, up to what was handed over.
    double frames_heard = 0;
    double frames_handed = 0;
    double heard_at = 0;

    char problem[DRIVE_PROBLEM_SIZE] = {};  // why there is no disc, or ""
};
static_assert(std::is_trivially_copyable_v<DriveState>);
static_assert(std::is_standard_layout_v<DriveState>);

// Answers one request as a drive under the CD-ROM extension does: fills in the status word and
// the control block, and moves the transport, door and volumes.
void virtual_drive_request(DriveState& drive, double now, DeviceRequest& request);
// Answers a request for which is_read_only_request holds, from a copy of the state.
void virtual_drive_read(const DriveState& drive, double now, DeviceRequest& request);
// IOCTL input requests never change the drive, so they may be answered from a snapshot.
bool is_read_only_request(const DeviceRequest& request);

// Ends a play that has reached its end: stopped, the head at the end of the range. Reads give
// the same answers whether or not this has run.
void drive_settle(DriveState& drive, double now);
// Ends the current play where its range ends, as its last frame has been heard.
void drive_end_play(DriveState& drive);
// A paused drive whose play `serial` was paused: its sound stopped after `heard_pairs` pairs of
// the play, as the device counted them. A resume goes on from the pair after.
void drive_pause_heard(DriveState& drive, uint32_t serial, int64_t heard_pairs);
// The transport as it stands at `now` (a play past its end reads as stopped).
DriveTransport drive_transport(const DriveState& drive, double now);
// The HSG frame under the head at `now`.
int32_t drive_position(const DriveState& drive, double now);
// The door is closed on a readable disc.
bool drive_ready(const DriveState& drive);

// Puts a disc in the tray (door closed, stopped, head at the first track): Red Book starts of
// tracks 1..count and the lead-out.
void drive_insert_disc(DriveState& drive, const int32_t* red_book_starts, int count, int32_t lead_out);
void drive_set_problem(DriveState& drive, const std::string& text);
std::string drive_problem(const DriveState& drive);
