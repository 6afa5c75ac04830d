#pragma once
// Looking a disc up by its IDs: MusicBrainz's web service (JSON, by disc ID, with the
// recordings and artist credits), and when it knows nothing, gnudb (the CDDB protocol over
// HTTP: a query, then a read of each match). Everything runs in the background through a
// NetService; each step takes what has come and never waits.
#include <cstdint>
#include <string>
#include <vector>

#include "core/lookup_state.hpp"

class NetService;
struct DiscRecord;

constexpr const char* MUSICBRAINZ_URL = "https://musicbrainz.org";
constexpr const char* GNUDB_URL = "https://gnudb.gnudb.org";
// MusicBrainz asks every client to send at most one request a second.
constexpr double MUSICBRAINZ_INTERVAL = 1.0;
// Releases a list offers at most, and gnudb entries read for one disc.
constexpr size_t MAX_RELEASES = 16;
constexpr size_t MAX_GNUDB_READS = 5;

// "Artist / Title" as xmcd joins them; a text without " / " is both, or the title alone when
// `whole_is_title_only`.
CarriedText split_xmcd_title(const std::string& text, bool whole_is_title_only);
// A text as a URL's query or path takes it: everything but letters, digits and ".-_" as %XX.
std::string percent_encoded(const std::string& text);

std::string musicbrainz_disc_url(const std::string& base, const std::string& disc_id);
// gnudb's cddb.cgi with a command ("cddb query 7c0b5e0c 12 150 ... 2912"), hello and protocol 6 (UTF-8).
std::string gnudb_command_url(const std::string& base, const std::string& hello, const std::string& command);
// "user+host+Tunedek+1.30" from an e-mail address ("" or no "@": an anonymous user).
std::string gnudb_hello(const std::string& email, const std::string& version);

enum class ServiceAnswer { FOUND, NONE, GARBAGE };

// The releases of a MusicBrainz disc-ID answer, each with the medium that holds the disc.
ServiceAnswer parse_musicbrainz_answer(const std::string& body, const std::string& disc_id,
                                       std::vector<ReleaseChoice>& releases);
// The matches of a gnudb "cddb query" answer (200, 210, 211; 202 is none).
ServiceAnswer parse_gnudb_query(const std::string& body, std::vector<GnudbMatch>& matches);
// The entry of a gnudb "cddb read" answer (210 and an xmcd entry).
ServiceAnswer parse_gnudb_read(const std::string& body, ReleaseChoice& release);

enum LookupEvent : uint8_t { LOOKUP_NOTHING_YET, LOOKUP_FOUND, LOOKUP_NOT_FOUND, LOOKUP_FAILED };

// Starts looking up the disc of `disc` in `drive`, whose table gives `toc_words`
// (cddb_toc_words); what was under way is dropped.
void lookup_begin(LookupState& lookup, NetService& net, const DiscRecord& disc, int16_t drive,
                  const std::string& toc_words, bool by_hand, double now);
// Moves the lookup on with what has come. FOUND leaves the releases in `found`; NOT_FOUND and
// FAILED (with `failure`) end it. The lookup is idle again after any of the three.
LookupEvent lookup_step(LookupState& lookup, NetService& net, double now);
// Drops the lookup under way.
void lookup_cancel(LookupState& lookup, NetService& net);

// The release's titles in the record, replacing every title (those it does not name go back to
// their defaults).
void apply_release(DiscRecord& disc, const ReleaseChoice& release, int16_t track_count);
