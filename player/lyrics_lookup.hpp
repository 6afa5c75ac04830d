#pragma once
// Asking LRCLIB, in the background, for the lyrics of the current track when the library, its
// album, an LRC file beside the rip and the rip's tags have none, and the disc's titles name
// the track's artist, title and album. What comes is written to the library at once, so the
// next start needs no network, and shown. Row 1 says what happened; nothing ever waits for it.
#include <cstdint>
#include <string>

#include "core/lrclib_state.hpp"

struct App;

constexpr const char* LRCLIB_FOUND_TEXT = "Lyrics from LRCLIB";
constexpr const char* LRCLIB_NOT_FOUND_TEXT = "No lyrics at LRCLIB for this track";
constexpr const char* LRCLIB_FAILED_TEXT = "LRCLIB: ";

// The same switch as the disc lookups (LOOKUP, TUNEDEK_LOOKUP), and TUNEDEK_LRCLIB_URL for the
// service's address.
void configure_lyrics_lookup(App& app);
// What would be asked for `track`: the artist, title and album as the titles name them
// ("Artist / Title", as information files join them) and its length. An empty field means the
// titles do not say enough to ask.
LrclibQuery lrclib_query_of(const App& app, int16_t track);
// Once a pass of the main loop: starts a question that is due, moves the one under way on and
// takes what it found.
void lyrics_lookup_pass(App& app);
