#include "cdrom/disc.hpp"

#include <cstddef>

#include "cdrom/requests.hpp"

namespace {
// A track number outside the table reads as starting at frame 0 rather than past the array,
// so a position read before any table (or with a bad track number) cannot crash.
int32_t track_start(const DiscToc& toc, int32_t track) {
    if (track < 1 || track > toc_track_count(toc)) return 0;
    return toc.entries[static_cast<size_t>(track)].start;
}

int32_t lead_out_frames(DriverService& drives, int16_t drive) {
    uint8_t block[11] = {};
    cd_read_disc_info(drives, drive, block);
    return msf_to_frames(block[5], block[4], block[3]);
}
}  // namespace

int32_t msf_to_frames(int16_t minutes, int16_t seconds, int16_t frames) {
    return static_cast<int32_t>(minutes) * FRAMES_PER_MINUTE + static_cast<int32_t>(seconds) * FRAMES_PER_SECOND +
           frames;
}

void frames_to_msf(int32_t count, int16_t& minutes, int16_t& seconds, int16_t& frames) {
    const int32_t m = count / FRAMES_PER_MINUTE;
    const int32_t rest = count - m * FRAMES_PER_MINUTE;
    const int32_t s = rest / FRAMES_PER_SECOND;
    minutes = static_cast<int16_t>(m);
    seconds = static_cast<int16_t>(s);
    frames = static_cast<int16_t>(rest - s * FRAMES_PER_SECOND);
}

void cd_read_toc(DriverService& drives, int16_t drive, DiscToc& toc) {
    uint8_t info[11] = {};
    // A drive with no disc answers with an error and leaves the block as it was: no table.
    const bool failed = cd_read_disc_info(drives, drive, info) & REQUEST_ERROR;
    int32_t count = static_cast<int32_t>(info[2]) - static_cast<int32_t>(info[1]) + 1;
    if (count < 0 || failed) count = 0;  // a highest track below the lowest is no table at all
    toc.entries.assign(static_cast<size_t>(count) + 1, TocEntry{});
    for (int32_t k = 1; k <= count; ++k) {
        TocEntry& entry = toc.entries[static_cast<size_t>(k)];
        uint8_t block[7] = {};
        cd_read_track_info(drives, drive, static_cast<int16_t>(k), block);
        entry.info_code = block[0];
        entry.track_number = block[1];
        entry.start_frame = block[2];
        entry.start_second = block[3];
        entry.start_minute = block[4];
        entry.reserved = block[5];
        entry.control = block[6];
        entry.start = msf_to_frames(entry.start_minute, entry.start_second, entry.start_frame);
    }
}

int32_t cd_tracks_length(DriverService& drives, int16_t drive, int16_t first, int16_t count, const DiscToc& toc) {
    const int32_t lead_out = lead_out_frames(drives, drive);
    const int32_t last = static_cast<int32_t>(first) + count - 1;
    const int32_t end = toc_track_count(toc) > last ? track_start(toc, last + 1) : lead_out;
    return end - track_start(toc, first);
}

void cd_play_tracks(DriverService& drives, int16_t drive, int16_t first, int16_t count, const DiscToc& toc) {
    cd_stop(drives, drive);
    if (toc_track_count(toc) < 1) return;
    const int32_t length = cd_tracks_length(drives, drive, first, count, toc);
    cd_play(drives, drive, track_start(toc, first), length);
}

void cd_seek_track(DriverService& drives, int16_t drive, int16_t track, const DiscToc& toc) {
    if (toc_track_count(toc) < 1) return;
    cd_seek(drives, drive, track_start(toc, track));
}

int16_t cd_read_position(DriverService& drives, int16_t drive, CdPosition& pos, const DiscToc& toc) {
    uint8_t q[11] = {};
    cd_read_qchannel(drives, drive, q);
    pos.disc_min = q[8];
    pos.disc_sec = q[9];
    pos.disc_frame = q[10];
    pos.track_min = q[4];
    pos.track_sec = q[5];
    pos.track_frame = q[6];
    pos.disc_frames = msf_to_frames(q[8], q[9], q[10]);
    // The track comes from the table, not from the Q channel, so it agrees with the times shown.
    pos.track = 1;
    for (int16_t k = toc_track_count(toc); k >= 1; --k) {
        if (toc.entries[static_cast<size_t>(k)].start <= pos.disc_frames) {
            pos.track = k;
            break;
        }
    }
    frames_to_msf(cd_tracks_length(drives, drive, 1, 9999, toc), pos.disc_len_min, pos.disc_len_sec,
                  pos.disc_len_frame);
    frames_to_msf(cd_tracks_length(drives, drive, pos.track, 1, toc), pos.track_len_min, pos.track_len_sec,
                  pos.track_len_frame);
    pos.status = cd_status_flags(drives, drive);
    return pos.status;
}
