#pragma once
// The disc's table of contents, the play position, and frame arithmetic.
#include <cstdint>
#include <vector>

class DriverService;

struct TocEntry {
    uint8_t info_code = 0;
    uint8_t track_number = 0;
    uint8_t start_frame = 0;
    uint8_t start_second = 0;
    uint8_t start_minute = 0;
    uint8_t reserved = 0;
    uint8_t control = 0;
    int32_t start = 0;
};

// Entries 0..N; entry 0 is never filled. N = track_count(toc).
struct DiscToc {
    std::vector<TocEntry> entries = std::vector<TocEntry>(1);
};

inline int16_t toc_track_count(const DiscToc& toc) { return static_cast<int16_t>(toc.entries.size() - 1); }

struct CdPosition {
    int16_t status = 0;
    int16_t track = 0;
    int32_t disc_frames = 0;
    int16_t disc_min = 0, disc_sec = 0, disc_frame = 0;
    int16_t track_min = 0, track_sec = 0, track_frame = 0;
    int16_t disc_len_min = 0, disc_len_sec = 0, disc_len_frame = 0;
    int16_t track_len_min = 0, track_len_sec = 0, track_len_frame = 0;
};

int32_t msf_to_frames(int16_t minutes, int16_t seconds, int16_t frames);
void frames_to_msf(int32_t count, int16_t& minutes, int16_t& seconds, int16_t& frames);

void cd_read_toc(DriverService& drives, int16_t drive, DiscToc& toc);
int16_t cd_read_position(DriverService& drives, int16_t drive, CdPosition& pos, const DiscToc& toc);
int32_t cd_tracks_length(DriverService& drives, int16_t drive, int16_t first, int16_t count, const DiscToc& toc);
void cd_play_tracks(DriverService& drives, int16_t drive, int16_t first, int16_t count, const DiscToc& toc);
void cd_seek_track(DriverService& drives, int16_t drive, int16_t track, const DiscToc& toc);
