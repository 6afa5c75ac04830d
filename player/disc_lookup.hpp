#pragma once
// Looking the disc in the drive up at MusicBrainz and gnudb: by itself for a disc that has no
// information file and names nothing, and by hand with K, which asks before it replaces titles.
// Row 1 says "Looking up..." while it runs and then shows what it found; the screen, the keys
// and play never wait for it.
#include <string>

#include "core/version.hpp"

struct App;

constexpr const char* LOOKING_UP_TEXT = "Looking up...";
constexpr const char* LOOKUP_NOT_FOUND_TEXT = "Not known at MusicBrainz or gnudb";
constexpr const char* LOOKUP_FAILED_TEXT = "Lookup failed: ";
constexpr const char* LOOKUP_KEPT_TEXT = "Titles found, but those typed meanwhile are kept";
// And why, as the failed write said it.
constexpr const char* LOOKUP_UNSAVED_TEXT = "Titles found, W saves: ";
constexpr const char* LOOKUP_REPLACE_QUESTION = "Replace this disc's titles with those found?";
// After the number of releases found: row 1 says so until K opens them or the disc leaves.
constexpr const char* LOOKUP_WAITING_TEXT = " match this disc: K to choose";
constexpr const char* LOOKUP_OFF_TEXT = "Lookups are off (LOOKUP = 0 or TUNEDEK_LOOKUP=off)";
// How long row 1 shows what a lookup came to, before the disc title is back.
constexpr double LOOKUP_NOTE_SECONDS = 5;
// Named to MusicBrainz, whose rules ask every client for a way to reach its makers.
constexpr const char* TUNEDEK_CONTACT = TUNEDEK_HOMEPAGE;

// "Tunedek/1.30 ( https://... )": how the program names itself to the services.
std::string lookup_user_agent();
// From the LOOKUP setting, TUNEDEK_LOOKUP ("off" or "on", over the setting), the services'
// addresses TUNEDEK_MUSICBRAINZ_URL and TUNEDEK_GNUDB_URL, and TUNEDEK_GNUDB_EMAIL for gnudb's hello.
void configure_lookup(App& app);
// Once a pass of the main loop: starts a lookup that is due, moves the one under way on, takes
// what it found into the titles and the information file, and keeps row 1's note.
void disc_lookup_pass(App& app);
// Key K: opens what a lookup found and left waiting, else looks the disc up again, whatever
// titles it has.
void lookup_by_hand(App& app);
// Row 1 shows the note of a lookup in the disc title's place while it stands, then the title
// again. Put each pass, so a redraw of the frame cannot hide it.
void show_row_note(App& app);
