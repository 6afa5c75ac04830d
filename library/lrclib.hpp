#pragma once
// LRCLIB, the public database of synced lyrics: a track is asked for by artist, title, album and
// duration (/api/get), and when nothing matches exactly, searched for (/api/search). Synced
// lyrics are taken before plain ones. Everything runs in the background through a NetService;
// each step takes what has come and never waits.
#include <string>

#include "core/lrclib_state.hpp"

class NetService;

constexpr const char* LRCLIB_URL = "https://lrclib.net";
// LRCLIB's own tolerance when it matches a duration, in seconds.
constexpr double LRCLIB_DURATION_TOLERANCE = 2;

std::string lrclib_get_url(const std::string& base, const LrclibQuery& query);
std::string lrclib_search_url(const std::string& base, const LrclibQuery& query);

enum class LrclibAnswer { FOUND, NONE, GARBAGE };

// The lyrics of /api/get's record. NONE for a record without lyrics (an instrumental).
LrclibAnswer parse_lrclib_record(const std::string& body, LrclibLyrics& lyrics);
// The lyrics of the best record of /api/search's list: one whose duration is within the
// tolerance of the query's, synced before plain.
LrclibAnswer parse_lrclib_search(const std::string& body, const LrclibQuery& query, LrclibLyrics& lyrics);

enum LrclibEvent : uint8_t { LRCLIB_NOTHING_YET, LRCLIB_FOUND, LRCLIB_NOT_FOUND, LRCLIB_FAILED };

// Asks for `track` of the disc `idnum`; what was under way is dropped.
void lrclib_begin(LrclibState& lrclib, NetService& net, const LrclibQuery& query, const std::string& idnum,
                  int16_t track);
// Moves the question on with what has come: /api/get, then /api/search when it knows no exact
// match. FOUND leaves the lyrics in `found`, FAILED says why in `failure`; the state is idle
// again after FOUND, NOT_FOUND and FAILED.
LrclibEvent lrclib_step(LrclibState& lrclib, NetService& net);
void lrclib_cancel(LrclibState& lrclib, NetService& net);
