#pragma once
// Answers in the formats of MusicBrainz's web service and of gnudb, as the tests' local
// servers give them.
#include <string>
#include <vector>

struct FixtureRelease {
    std::string title, artist, date, country, format = "CD";
    std::vector<std::string> tracks;  // "Title" or "Artist / Title" for a track of another artist
};

// A disc-ID answer (inc=recordings+artist-credits) listing the releases, each with one medium
// holding the disc `disc_id`.
std::string musicbrainz_answer(const std::string& disc_id, const std::vector<FixtureRelease>& releases);
// A "cddb query" answer with one match, or 211 and the list for several.
std::string gnudb_query_answer(const std::vector<std::string>& match_lines);
// A "cddb read" answer: an xmcd entry.
std::string gnudb_read_answer(const std::string& category, const std::string& disc_id, const FixtureRelease& release);
