#include "platform/drives/drive_toc.hpp"

#include <algorithm>

#include "platform/drives/request_codes.hpp"

bool operator==(const DriveToc& a, const DriveToc& b) {
    return a.starts == b.starts && a.controls == b.controls && a.lead_out == b.lead_out &&
           a.last_session == b.last_session;
}

bool read_drive_toc(CdromIoctl& io, DriveToc& toc, int& error) {
    toc = DriveToc{};
    cdrom_tochdr header{};
    if (cdrom_read_toc_header(io, header, error) < 0) return false;
    const int first = header.cdth_trk0, last = header.cdth_trk1;
    if (first < 1 || last < first || last - first + 1 > DRIVE_MAX_TRACKS) {
        error = EINVAL;
        return false;
    }
    cdrom_tocentry entry{};
    for (int track = first; track <= last; ++track) {
        if (cdrom_read_toc_entry(io, static_cast<uint8_t>(track), entry, error) < 0) return false;
        const int32_t start = msf_frames(entry.cdte_addr.msf);
        if (!toc.starts.empty() && start <= toc.starts.back()) {
            error = EINVAL;
            return false;
        }
        toc.starts.push_back(start);
        toc.controls.push_back(static_cast<uint8_t>(entry.cdte_ctrl & 0x0F));
    }
    if (cdrom_read_toc_entry(io, CDROM_LEADOUT, entry, error) < 0) return false;
    toc.lead_out = msf_frames(entry.cdte_addr.msf);
    if (toc.lead_out <= toc.starts.back()) {
        error = EINVAL;
        toc = DriveToc{};
        return false;
    }
    // A drive that cannot say gives a single session, which is what most discs have.
    cdrom_multisession session{};
    int ignored = 0;
    if (cdrom_last_session(io, session, ignored) >= 0 && session.xa_flag)
        toc.last_session = session.addr.lba + PREGAP_FRAMES;
    error = 0;
    return true;
}

void insert_drive_toc(DriveState& drive, const DriveToc& toc) {
    drive_insert_disc(drive, toc.starts.data(), static_cast<int>(toc.starts.size()), toc.lead_out);
    for (size_t k = 0; k < toc.controls.size() && k < static_cast<size_t>(DRIVE_MAX_TRACKS); ++k)
        drive.track_control[k + 1] = static_cast<uint8_t>(toc.controls[k] << 4);
}

std::vector<AudioRange> audio_ranges(const DriveToc& toc) {
    std::vector<AudioRange> ranges;
    for (size_t k = 0; k < toc.starts.size(); ++k) {
        if (toc.controls[k] & CONTROL_DATA_TRACK) continue;
        int32_t end = k + 1 < toc.starts.size() ? toc.starts[k + 1] : toc.lead_out;
        const bool session_follows = k + 1 < toc.starts.size() && toc.last_session == toc.starts[k + 1];
        if (session_follows && end - SESSION_GAP_FRAMES > toc.starts[k]) end -= SESSION_GAP_FRAMES;
        const AudioRange range{toc.starts[k] - PREGAP_FRAMES, end - PREGAP_FRAMES};
        if (!ranges.empty() && ranges.back().end == range.start)
            ranges.back().end = range.end;
        else
            ranges.push_back(range);
    }
    return ranges;
}

bool is_audio_frame(const std::vector<AudioRange>& ranges, int32_t frame) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [frame](const AudioRange& r) { return frame >= r.start && frame < r.end; });
}

bool fit_play_to_audio(const std::vector<AudioRange>& ranges, int32_t& start, int32_t& end) {
    int32_t first = -1, last = -1;
    for (const AudioRange& r : ranges) {
        if (r.end <= start || r.start >= end) continue;
        if (first < 0) first = std::max(start, r.start);
        last = std::min(end, r.end);
    }
    if (first < 0) return false;
    start = first;
    end = last;
    return true;
}
