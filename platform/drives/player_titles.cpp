#include "platform/drives/player_titles.hpp"

#include <algorithm>

#include "platform/drives/virtual_drive.hpp"

namespace {
void put_text(std::vector<uint8_t>& out, const std::string& text) {
    const size_t length = std::min(text.size(), PLAYER_TITLE_LIMIT);
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

bool take_text(const std::vector<uint8_t>& in, size_t& at, std::string& text) {
    if (at + 2 > in.size()) return false;
    const size_t length = in[at] | (in[at + 1] << 8);
    at += 2;
    if (length > PLAYER_TITLE_LIMIT || at + length > in.size()) return false;
    text.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    return true;
}
}  // namespace

bool titles_fit(const PlayerTitles& titles, const DriveState& drive) {
    return drive_ready(drive) && titles.lead_out == drive.lead_out && titles.highest_track == drive.highest_track;
}

void split_performer(const std::string& text, std::string& performer, std::string& title) {
    const size_t split = text.find(" / ");
    if (split == std::string::npos) {
        performer.clear();
        title = text;
        return;
    }
    performer = text.substr(0, split);
    title = text.substr(split + 3);
}

std::vector<uint8_t> encode_player_titles(const PlayerTitles& titles) {
    std::vector<uint8_t> out;
    const auto drive = static_cast<uint16_t>(titles.drive);
    const auto lead_out = static_cast<uint32_t>(titles.lead_out);
    out.push_back(static_cast<uint8_t>(drive & 0xFF));
    out.push_back(static_cast<uint8_t>(drive >> 8));
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(lead_out >> shift));
    out.push_back(titles.highest_track);
    const size_t count = std::min(titles.tracks.size(), PLAYER_TITLE_TRACKS);
    out.push_back(static_cast<uint8_t>(count));
    put_text(out, titles.disc);
    for (size_t i = 0; i < count; ++i) put_text(out, titles.tracks[i]);
    return out;
}

bool decode_player_titles(const std::vector<uint8_t>& payload, PlayerTitles& titles) {
    if (payload.size() < 8) return false;
    PlayerTitles got;
    got.drive = static_cast<int16_t>(payload[0] | (payload[1] << 8));
    uint32_t lead_out = 0;
    for (int i = 0; i < 4; ++i) lead_out |= static_cast<uint32_t>(payload[2 + static_cast<size_t>(i)]) << (8 * i);
    got.lead_out = static_cast<int32_t>(lead_out);
    got.highest_track = payload[6];
    const size_t count = payload[7];
    if (count > PLAYER_TITLE_TRACKS) return false;
    size_t at = 8;
    if (!take_text(payload, at, got.disc)) return false;
    got.tracks.resize(count);
    for (std::string& track : got.tracks)
        if (!take_text(payload, at, track)) return false;
    if (at != payload.size()) return false;
    titles = std::move(got);
    return true;
}
