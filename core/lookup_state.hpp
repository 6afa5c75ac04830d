#pragma once
// Looking a disc up at MusicBrainz and gnudb: the services' addresses, the lookup under way and
// what it found, and the note row 1 shows about it.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/drives/carried_titles.hpp"

// One release a service knows the disc as.
struct ReleaseChoice {
    TitleSource titles;  // disc title and performer, each track's title and performer (UTF-8)
    std::string year, country, format;
    std::string service;  // "MusicBrainz" or "gnudb"
    // Which medium of a set holds the disc (1-based), of how many, and its own title; 0 and 0
    // when the service does not say.
    int disc_number = 0, disc_count = 0;
    std::string medium_title;
};

// One line of a gnudb query's answer: where to read the entry.
struct GnudbMatch {
    std::string category, disc_id, title;
};

enum LookupStage : uint8_t {
    LOOKUP_IDLE,
    LOOKUP_MUSICBRAINZ_TURN,  // waiting for MusicBrainz's one request a second
    LOOKUP_MUSICBRAINZ,
    LOOKUP_GNUDB_QUERY,
    LOOKUP_GNUDB_READ,
};

struct LookupState {
    // From the settings and the environment at start-up.
    bool enabled = false;
    std::string musicbrainz_url, gnudb_url;
    std::string gnudb_hello;  // "user+host+Tunedek+version", as gnudb's hello= takes it

    // The lookup under way.
    LookupStage stage = LOOKUP_IDLE;
    bool by_hand = false;
    int16_t drive = 0;
    std::string musicbrainz_id, freedb_id, toc_words;
    uint64_t request = 0;  // the request whose answer is awaited
    double musicbrainz_last = -1e9;  // when MusicBrainz was last asked
    std::vector<GnudbMatch> gnudb_matches;
    size_t gnudb_next = 0;
    std::vector<ReleaseChoice> found;
    std::string failure;  // the first reason a service gave no answer
    bool timed_out = false;
    // What was found and waits for the user to choose or to confirm (K), and for which disc: an
    // answer never opens a question by itself, for nobody may be there to answer it.
    std::vector<ReleaseChoice> waiting;
    std::string waiting_for;

    // Discs looked up without being asked, so each is tried once a run.
    std::vector<std::string> attempted;

    // What row 1 says in the disc title's place, and until when; "" for nothing.
    std::string note;
    double note_until = 0;
    bool note_shown = false;
    // Notes to show after it, each for note_seconds_after; a note set meanwhile goes before them.
    std::vector<std::string> notes_after;
    double note_seconds_after = 0;
};

// Row 1 shows `text` in the disc title's place for `seconds` from `now` (for good when negative).
inline void set_row_note(LookupState& lookup, const std::string& text, double now, double seconds) {
    lookup.note = text;
    lookup.note_until = seconds < 0 ? std::numeric_limits<double>::infinity() : now + seconds;
}

// Row 1 shows `texts` one after another, each for `seconds` from when it comes up.
inline void set_row_notes(LookupState& lookup, std::vector<std::string> texts, double now, double seconds) {
    if (texts.empty()) return;
    set_row_note(lookup, texts.front(), now, seconds);
    texts.erase(texts.begin());
    lookup.notes_after = std::move(texts);
    lookup.note_seconds_after = seconds;
}
