#pragma once
// A physical disc's table of contents as the drive reports it, and where on it there is sound:
// a data track (a CD-ROM's, or the one an Enhanced CD keeps in its second session) is no music,
// and neither is the gap between two sessions.
#include <cstdint>
#include <vector>

#include "platform/drives/cdrom_ioctl.hpp"
#include "platform/drives/virtual_drive.hpp"

// Between the last audio track of an Enhanced CD's first session and its data track lie that
// session's lead-out and the next one's lead-in and pregap: 2:32, which no drive can read.
constexpr int32_t SESSION_GAP_FRAMES = 11400;

struct DriveToc {
    std::vector<int32_t> starts;    // Red Book frames of tracks 1..N, in order
    std::vector<uint8_t> controls;  // the control nibble of each
    int32_t lead_out = 0;           // Red Book
    int32_t last_session = 0;       // Red Book start of the last session of a multi-session disc, else 0
};

bool operator==(const DriveToc& a, const DriveToc& b);

constexpr uint8_t CONTROL_DATA_TRACK = 0x04;

// Reads the table through the drive's ioctls. False, with the errno in `error` (EINVAL for a
// table that makes no disc), when there is none to be had.
bool read_drive_toc(CdromIoctl& io, DriveToc& toc, int& error);
// Puts the disc in the tray: tracks renumbered from 1, whatever number the disc's first track has.
void insert_drive_toc(DriveState& drive, const DriveToc& toc);

// A run of frames with sound, in HSG frames (Red Book - 150): [start, end).
struct AudioRange {
    int32_t start = 0, end = 0;
};
std::vector<AudioRange> audio_ranges(const DriveToc& toc);
bool is_audio_frame(const std::vector<AudioRange>& ranges, int32_t frame);

// Fits a play of [start, end) to the sound, as a CD player skips data tracks: the start moves
// on to the next audio frame, the end back to where the last sound before it ends. False when
// no sound is left in the range.
bool fit_play_to_audio(const std::vector<AudioRange>& ranges, int32_t& start, int32_t& end);
