#include "support/lyric_fixtures.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "library/disc_identity.hpp"
#include "library/lyrics_file.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"
#include "views/karaoke_view.hpp"

const char* const THREE_TRACK_DISC = "00:02:00\n02:02:00\n04:02:00\nleadout 06:02:00\n";

LyricRig::LyricRig(const std::string& disc) : v(disc) {}

std::string LyricRig::write_lyrics(int track, const std::string& content) {
    return v.rig.write_file(library_file_name(app().disc, track_extension(static_cast<int16_t>(track))), content);
}

void LyricRig::show(int16_t mode) {
    set_display_mode(app(), mode);
    lyrics_mode_change(store, view, mode);
}

void LyricRig::play(int track, int16_t mode) {
    PlayerState& p = player();
    show(mode);
    p.current_track = static_cast<int16_t>(track);
    play_started = clock().seconds;
    play_current(app());
    view.lyric_line = LYRIC_RESYNC;
}

void LyricRig::at_frame(int32_t frames) { clock().seconds = play_started + (frames + 0.5) / 75.0; }

void LyricRig::seek(int32_t frames) {
    search_to(app(), player().track_start + frames, false);
    play_started = clock().seconds - frames / 75.0;
}

void LyricRig::pass(int count) {
    for (int k = 0; k < count; ++k) {
        PlayerState& p = player();
        p.current_track = p.position.track;
        if (p.current_track != p.shown_track) update_track_bounds(app());
        if (p.display_mode == MODE_LYRICS) draw_lyrics_view(app(), store, view);
        if (p.display_mode == MODE_KARAOKE) draw_karaoke_view(app(), store, view);
        if ((p.redraw || p.shown_track != p.current_track) && store.lyrics_track != p.current_track &&
            store.lyrics_track != LYRICS_CATALOG)
            load_track_lyrics(app(), store, view);
        show_track_change(app());
        update_status(app());
        p.shown_track = p.current_track;
        p.shown_mode = p.display_mode;
        p.redraw = false;
    }
}

std::string timed_line(int32_t time, const std::string& text) {
    char column[16];
    std::snprintf(column, sizeof column, "%8d ", static_cast<int>(time));
    return column + text;
}

std::string lyric_file(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
