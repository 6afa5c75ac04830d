#include "player/lyrics_lookup.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/app.hpp"
#include "core/track_bounds.hpp"
#include "library/disc_identity.hpp"
#include "library/lrclib.hpp"
#include "library/lyrics_file.hpp"
#include "library/disc_titles.hpp"
#include "lyrics/lrc.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"
#include "player/disc_lookup.hpp"

namespace {
std::string track_key(const std::string& idnum, int16_t track) { return idnum + " " + std::to_string(track); }

bool attempted(const LrclibState& lrclib, const std::string& key) {
    for (const std::string& k : lrclib.attempted)
        if (k == key) return true;
    return false;
}

void note(App& app, const std::string& text, double seconds = LOOKUP_NOTE_SECONDS) {
    set_row_note(app.lookup, text, app.dev.clock.now(), seconds);
}

// What the quiet question came to is said where the track's lack of lyrics shows: elsewhere it
// would only cover the disc's title, just found perhaps, with news of a question nobody asked.
void say_in_lyrics_views(App& app, const std::string& text) {
    const int16_t mode = app.player.display_mode;
    if (mode == MODE_LYRICS || mode == MODE_KARAOKE) note(app, text);
}

// The current track shows that it has no lyrics anywhere, and its titles say what to ask for.
bool question_due(const App& app) {
    const LrclibState& lrclib = app.lrclib;
    const PlayerState& p = app.player;
    if (!lrclib.enabled || lrclib.given_up || lrclib.stage != LRCLIB_IDLE || app.disc.idnum.empty()) return false;
    // A disc lookup may still bring the titles to ask with.
    if (app.lookup.stage != LOOKUP_IDLE) return false;
    if (p.current_track < 1 || p.current_track > p.track_count) return false;
    if (app.lyrics.lyrics_track != p.current_track || !app.lyrics.placeholder) return false;
    return !attempted(lrclib, track_key(app.disc.idnum, p.current_track));
}

// The lyrics found, in the library at once; shown when the track still waits for them.
void take_lyrics(App& app) {
    LrclibState& lrclib = app.lrclib;
    PlayerState& p = app.player;
    LyricStore found;
    read_lrc(lrclib.found.text, found);
    if (found.count < 1) {
        say_in_lyrics_views(app, LRCLIB_NOT_FOUND_TEXT);
        return;
    }
    const std::string path = find_file(p.data_path, library_file_name(app.disc, track_extension(lrclib.track)));
    // Lyrics typed meanwhile are the user's: they stay.
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) return;
    try {
        write_lyrics_file(app, found, lrclib.track, path);
    } catch (const TrapError& error) {
        note(app, std::string(LRCLIB_FAILED_TEXT) + error.what());
        return;
    }
    if (static_cast<size_t>(lrclib.track) < app.disc.has_lyrics.size())
        app.disc.has_lyrics[static_cast<size_t>(lrclib.track)] = 1;
    note(app, LRCLIB_FOUND_TEXT);
    if (app.lyrics.lyrics_track == lrclib.track && app.lyrics.placeholder && p.current_track == lrclib.track)
        load_track_lyrics(app, app.lyrics, app.lyric_view);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

void configure_lyrics_lookup(App& app) {
    LrclibState& lrclib = app.lrclib;
    lrclib.enabled = app.lookup.enabled;
    std::string url = environment("TUNEDEK_LRCLIB_URL");
    if (url.empty()) url = LRCLIB_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    lrclib.url = url;
}

LrclibQuery lrclib_query_of(const App& app, int16_t track) {
    if (track < 1 || track > app.player.track_count) return {};
    const TrackNames names = track_names(app.disc, track);
    LrclibQuery query{names.artist, names.title, names.album, 0};
    const int32_t frames = track_end_frame(app, track) - app.player.toc.entries[static_cast<size_t>(track)].start;
    query.duration = frames > 0 ? (frames + 37) / 75 : 0;
    if (query.artist.empty() || query.title.empty() || query.album.empty() || query.duration <= 0) return {};
    return query;
}

void lyrics_lookup_pass(App& app) {
    LrclibState& lrclib = app.lrclib;
    const PlayerState& p = app.player;
    if (question_due(app)) {
        lrclib.attempted.push_back(track_key(app.disc.idnum, p.current_track));
        const LrclibQuery query = lrclib_query_of(app, p.current_track);
        // Asked quietly: the lyrics view says there are none until the answer brings some.
        if (!query.title.empty()) lrclib_begin(lrclib, app.dev.net, query, app.disc.idnum, p.current_track);
    }
    if (lrclib.stage != LRCLIB_IDLE && app.disc.idnum != lrclib.idnum) {
        // Another disc: its lyrics would go to the wrong files.
        lrclib_cancel(lrclib, app.dev.net);
        app.lookup.note.clear();
    }
    switch (lrclib_step(lrclib, app.dev.net)) {
        case LRCLIB_FOUND:
            take_lyrics(app);
            break;
        case LRCLIB_NOT_FOUND:
            say_in_lyrics_views(app, LRCLIB_NOT_FOUND_TEXT);
            break;
        case LRCLIB_FAILED:
            say_in_lyrics_views(app, LRCLIB_FAILED_TEXT + lrclib.failure);
            // A service that does not answer is not asked again for every track of the run.
            if (lrclib.no_answer) lrclib.given_up = true;
            break;
        case LRCLIB_NOTHING_YET:
            break;
    }
    show_row_note(app);
}
