#include "platform/drives/kept_drive.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/drives/request_codes.hpp"

namespace {
constexpr const char* HEADER = "tunedek drives 1";
constexpr const char* SOURCE_KEY = "source=";
constexpr const char* TRANSPORT_NAMES[] = {"stopped", "playing", "paused"};

// A whole number in [low, high], or false.
bool read_number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || read < low || read > high) return false;
    value = read;
    return true;
}

template <typename T>
bool read_into(const std::string& text, int64_t low, int64_t high, T& out) {
    int64_t value = 0;
    if (!read_number(text, low, high, value)) return false;
    out = static_cast<T>(value);
    return true;
}

bool read_volume(const std::string& text, std::array<uint8_t, 4>& volume) {
    std::stringstream parts(text);
    std::string part;
    for (uint8_t& channel : volume) {
        if (!std::getline(parts, part, ',') || !read_into(part, 0, 255, channel)) return false;
    }
    return !std::getline(parts, part, ',');
}

bool read_field(KeptDrive& drive, const std::string& key, const std::string& value) {
    constexpr int64_t FRAMES = 100 * 60 * 75;  // beyond any disc
    if (key == "slot") return read_into(value, 0, 1 << 20, drive.changer_slot);
    if (key == "tracks") return read_into(value, 0, DRIVE_MAX_TRACKS, drive.highest_track);
    if (key == "leadout") return read_into(value, 0, FRAMES, drive.lead_out);
    if (key == "door") return read_into(value, 0, 1, drive.door_open);
    if (key == "lock") return read_into(value, 0, 1, drive.locked);
    if (key == "volume") return read_volume(value, drive.volume);
    if (key == "start") return read_into(value, 0, FRAMES, drive.play_start);
    if (key == "end") return read_into(value, 0, FRAMES, drive.play_end);
    if (key == "resume") return read_into(value, 0, FRAMES, drive.resume_position);
    if (key == "head") return read_into(value, 0, FRAMES, drive.head_position);
    if (key == "started") {
        char* end = nullptr;
        drive.play_started_wall = std::strtod(value.c_str(), &end);
        return !value.empty() && *end == '\0' && std::isfinite(drive.play_started_wall);
    }
    if (key == "transport") {
        for (int k = 0; k < 3; ++k) {
            if (value == TRANSPORT_NAMES[k]) {
                drive.transport = static_cast<DriveTransport>(k);
                return true;
            }
        }
        return false;
    }
    return true;  // a part a later version added
}

bool read_line(const std::string& line, KeptDrive& drive) {
    const size_t source = line.find(std::string(" ") + SOURCE_KEY);
    if (line.rfind("drive ", 0) != 0 || source == std::string::npos) return false;
    drive.source = line.substr(source + 1 + std::string(SOURCE_KEY).size());
    std::stringstream words(line.substr(6, source - 6));
    std::string word;
    if (!(words >> word) || !read_into(word, 0, 99, drive.index)) return false;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos || !read_field(drive, word.substr(0, equals), word.substr(equals + 1)))
            return false;
    }
    return true;
}

int32_t clamped(int32_t frame, int32_t lead_out) { return std::clamp(frame, 0, std::max(0, lead_out)); }
}  // namespace

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

KeptDrive keep_drive(const DriveState& state, size_t index, const std::string& source, size_t changer_slot,
                     double now, double wall_now) {
    KeptDrive kept;
    kept.index = index;
    kept.source = source;
    kept.changer_slot = changer_slot;
    kept.highest_track = state.highest_track;
    kept.lead_out = state.lead_out;
    kept.door_open = state.door_open;
    kept.locked = state.locked;
    kept.volume = state.volume;
    kept.transport = state.transport;
    kept.play_start = state.play_start;
    kept.play_end = state.play_end;
    kept.play_started_wall = wall_now - (now - state.play_started_at);
    kept.resume_position = state.resume_position;
    kept.head_position = state.head_position;
    return kept;
}

bool kept_parts_differ(const DriveState& a, const DriveState& b) {
    return a.door_open != b.door_open || a.locked != b.locked || a.volume != b.volume || a.transport != b.transport ||
           a.play_start != b.play_start || a.play_end != b.play_end || a.play_started_at != b.play_started_at ||
           a.resume_position != b.resume_position || a.head_position != b.head_position ||
           a.lead_out != b.lead_out || a.highest_track != b.highest_track;
}

std::string format_kept_drives(const std::vector<KeptDrive>& drives) {
    std::string text = std::string(HEADER) + "\n";
    for (const KeptDrive& d : drives) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "drive %zu slot=%zu tracks=%d leadout=%d door=%d lock=%d volume=%d,%d,%d,%d transport=%s "
                      "start=%d end=%d started=%.3f resume=%d head=%d ",
                      d.index, d.changer_slot, d.highest_track, d.lead_out, d.door_open ? 1 : 0, d.locked ? 1 : 0,
                      d.volume[0], d.volume[1], d.volume[2], d.volume[3], TRANSPORT_NAMES[d.transport], d.play_start,
                      d.play_end, d.play_started_wall, d.resume_position, d.head_position);
        text += line;
        text += SOURCE_KEY + d.source + "\n";
    }
    return text;
}

std::vector<KeptDrive> parse_kept_drives(const std::string& text) {
    std::vector<KeptDrive> drives;
    std::stringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != HEADER) return drives;
    while (std::getline(lines, line)) {
        KeptDrive drive;
        if (read_line(line, drive)) drives.push_back(drive);
    }
    return drives;
}

void restore_kept_drive(DriveState& drive, const KeptDrive& kept, double now, double wall_now) {
    drive.locked = kept.locked;
    drive.volume = kept.volume;
    ++drive.generation;
    if (kept.door_open) {
        drive.door_open = true;
        drive.transport = TRANSPORT_STOPPED;
        return;
    }
    const bool same_disc = drive.disc_present && drive.highest_track == kept.highest_track &&
                           drive.lead_out == kept.lead_out;
    if (!same_disc) return;
    const int32_t lead_out = drive.lead_out - PREGAP_FRAMES;
    const int32_t end = clamped(kept.play_end, lead_out);
    switch (kept.transport) {
        case TRANSPORT_STOPPED:
            drive.head_position = clamped(kept.head_position, lead_out);
            return;
        case TRANSPORT_PAUSED:
            drive.transport = TRANSPORT_PAUSED;
            drive.resume_position = clamped(kept.resume_position, lead_out);
            drive.play_end = end;
            return;
        case TRANSPORT_PLAYING:
            break;
    }
    // Where the play would be now; the new server's sound starts there.
    const double elapsed = std::clamp(wall_now - kept.play_started_wall, 0.0, 1e7);
    const int64_t position = int64_t{clamped(kept.play_start, lead_out)} + static_cast<int64_t>(elapsed * 75);
    if (position >= end) {
        drive.transport = TRANSPORT_STOPPED;
        drive.head_position = end;
        return;
    }
    drive.transport = TRANSPORT_PLAYING;
    drive.play_start = static_cast<int32_t>(position);
    drive.play_end = end;
    drive.play_started_at = now;
    drive.resume_position = 0;
    ++drive.play_serial;
    drive.frames_heard = drive.frames_handed = 0;
    drive.heard_at = now;
}
