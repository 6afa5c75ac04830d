#include "player/disc_lookup.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <strings.h>

#include "platform/system/unicode_text.hpp"
#include "core/app.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_ids.hpp"
#include "library/disc_info.hpp"
#include "library/disc_titles.hpp"
#include "library/metadata_lookup.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "tui/draw.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"
#include "views/release_chooser.hpp"

namespace {
constexpr int NOTE_ROW = 1, NOTE_COLUMN = 8, NOTE_WIDTH = 64;
constexpr int16_t NOTE_COLOUR = 14;

std::string version_number() {
    const std::string text = VERSION_TEXT;
    return text.substr(0, text.find(' '));
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string without_trailing_slash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The disc in the drive is the one the lookup is about.
bool same_disc(const App& app) {
    const LookupState& lookup = app.lookup;
    return !app.disc.idnum.empty() && app.player.drive == lookup.drive &&
           app.disc.musicbrainz_id == lookup.musicbrainz_id && app.disc.freedb_id == lookup.freedb_id;
}

std::string disc_key(const DiscRecord& disc) { return disc.musicbrainz_id + " " + disc.freedb_id; }

// Compared in place: an untitled disc asks every pass whether it was looked up already.
bool is_disc_key(std::string_view key, const DiscRecord& disc) {
    const std::string_view mb = disc.musicbrainz_id;
    return key.size() == mb.size() + 1 + disc.freedb_id.size() && key.substr(0, mb.size()) == mb &&
           key[mb.size()] == ' ' && key.substr(mb.size() + 1) == disc.freedb_id;
}

bool untitled_without_file(const App& app) {
    return !app.disc.info_file_exists && !app.disc.titles_carried && disc_untitled(app.disc, app.player.track_count);
}

bool automatic_lookup_due(const App& app) {
    const LookupState& lookup = app.lookup;
    if (!lookup.enabled || app.disc.idnum.empty() || !untitled_without_file(app)) return false;
    if (app.disc.musicbrainz_id.empty() && app.disc.freedb_id.empty()) return false;
    return std::none_of(lookup.attempted.begin(), lookup.attempted.end(),
                        [&](const std::string& key) { return is_disc_key(key, app.disc); });
}

void set_note(App& app, const std::string& text, double seconds) {
    set_row_note(app.lookup, text, app.dev.clock.now(), seconds);
}

void begin(App& app, bool by_hand) {
    const PlayerState& p = app.player;
    const std::string toc_words = cddb_toc_words(toc_layout(p.toc, app.disc.disc_length));
    lookup_begin(app.lookup, app.dev.net, app.disc, p.drive, toc_words, by_hand, app.dev.clock.now());
    set_note(app, LOOKING_UP_TEXT, -1);
}

// The titles found, in the record and at once in the information file, so the next start needs
// no network.
void take_release(App& app, const ReleaseChoice& release) {
    PlayerState& p = app.player;
    apply_release(app.disc, release, p.track_count);
    if (disc_untitled(app.disc, p.track_count)) {
        set_note(app, LOOKUP_NOT_FOUND_TEXT, LOOKUP_NOTE_SECONDS);
        return;
    }
    app.lookup.note.clear();
    // A library that cannot be written keeps them for this run; nobody asked for a report.
    try {
        write_disc_info_file(app);
        app.disc.info_file_exists = 1;
    } catch (const TrapError& error) {
        // Row 1 has room for the reason, not for the library's whole path.
        std::string why = error.what();
        const std::string path = p.data_path + library_file_name(app.disc, ".CD") + ": ";
        if (why.rfind(path, 0) == 0) why.erase(0, path.size());
        set_note(app, LOOKUP_UNSAVED_TEXT + record_text(why, NOTE_WIDTH), LOOKUP_NOTE_SECONDS);
    }
    scan_lyric_files(app.disc, p.track_count, p.data_path);
    p.shown_track = -1;
    request_refresh(app);
    draw_frame(app);
}

std::string waiting_key(const App& app) { return std::to_string(app.player.drive) + " " + disc_key(app.disc); }

std::string waiting_text(size_t count) {
    return std::to_string(count) + (count == 1 ? " release matches this disc: K to choose"
                                               : std::string(" releases") + LOOKUP_WAITING_TEXT);
}

void found(App& app) {
    LookupState& lookup = app.lookup;
    // Titles typed while the answer was on its way are the user's: they stay.
    if (!lookup.by_hand && !untitled_without_file(app)) {
        set_note(app, LOOKUP_KEPT_TEXT, LOOKUP_NOTE_SECONDS);
        return;
    }
    const bool replaces = lookup.by_hand && !disc_untitled(app.disc, app.player.track_count);
    if (lookup.found.size() == 1 && !replaces) {
        lookup.note.clear();
        show_row_note(app);
        take_release(app, lookup.found.front());
        return;
    }
    lookup.waiting = lookup.found;
    lookup.waiting_for = waiting_key(app);
    set_note(app, waiting_text(lookup.waiting.size()), -1);
}

// K with releases waiting: the list when there are several, the question when titles would be
// replaced. The clock and the play go on while the list stands.
void choose_waiting(App& app) {
    LookupState& lookup = app.lookup;
    const std::vector<ReleaseChoice> releases = std::move(lookup.waiting);
    lookup.waiting.clear();
    lookup.note.clear();
    show_row_note(app);
    int choice = releases.size() > 1 ? choose_release(app, releases) : 0;
    // The play went on meanwhile, and may have taken the disc away.
    if (waiting_key(app) != lookup.waiting_for) choice = -1;
    if (choice >= 0 && !disc_untitled(app.disc, app.player.track_count)) {
        const ReleaseChoice& release = releases[static_cast<size_t>(choice)];
        screen_color(app.screen, 7, 0);
        clear_work_area(app.screen, app.layout, app.font, app.player, "");
        print_markup(app.screen, app.layout.work_top + 1, 2,
                     "$" + std::string(LOOKUP_REPLACE_QUESTION) + "#  " +
                         record_text(performer_title(release.titles.disc.performer, release.titles.disc.title)));
        if (ask_yes_no(app) != ANSWER_YES) choice = -1;
    }
    if (choice >= 0) take_release(app, releases[static_cast<size_t>(choice)]);
    // The view the dialog covered comes back whole.
    set_display_mode(app, app.player.display_mode);
}

}  // namespace

std::string lookup_user_agent() { return "Tunedek/" + version_number() + " ( " + TUNEDEK_CONTACT + " )"; }

// Row 1 shows the note in the disc title's place while it stands, then the title again. Put
// each pass, so a redraw of the frame cannot hide it.
void show_row_note(App& app) {
    LookupState& lookup = app.lookup;
    if (!lookup.notes_after.empty() && app.dev.clock.now() >= lookup.note_until)
        set_row_notes(lookup, lookup.notes_after, app.dev.clock.now(), lookup.note_seconds_after);
    const bool standing = !lookup.note.empty() && app.dev.clock.now() < lookup.note_until;
    if (!standing && !lookup.note_shown) return;
    if (!standing) lookup.note.clear();
    const std::string text = fit_to_columns(standing ? lookup.note : app.disc.disc_title, NOTE_WIDTH);
    screen_color(app.screen, standing ? NOTE_COLOUR : 7, 0);
    print_at(app.screen, NOTE_ROW, NOTE_COLUMN, text);
    screen_color(app.screen, 7, 0);
    lookup.note_shown = standing;
}

void configure_lookup(App& app) {
    LookupState& lookup = app.lookup;
    lookup.enabled = setting(app.settings, SET_LOOKUP) != 0;
    const std::string choice = environment("TUNEDEK_LOOKUP");
    if (::strcasecmp(choice.c_str(), "off") == 0) lookup.enabled = false;
    if (::strcasecmp(choice.c_str(), "on") == 0) lookup.enabled = true;
    const std::string musicbrainz = environment("TUNEDEK_MUSICBRAINZ_URL"), gnudb = environment("TUNEDEK_GNUDB_URL");
    lookup.musicbrainz_url = without_trailing_slash(musicbrainz.empty() ? MUSICBRAINZ_URL : musicbrainz);
    lookup.gnudb_url = without_trailing_slash(gnudb.empty() ? GNUDB_URL : gnudb);
    lookup.gnudb_hello = gnudb_hello(environment("TUNEDEK_GNUDB_EMAIL"), version_number());
}

void disc_lookup_pass(App& app) {
    LookupState& lookup = app.lookup;
    if (lookup.stage == LOOKUP_IDLE && automatic_lookup_due(app)) {
        lookup.attempted.push_back(disc_key(app.disc));
        begin(app, false);
    }
    if (!lookup.waiting.empty() && waiting_key(app) != lookup.waiting_for) {
        // What was found is of another disc than the one in the drive now.
        lookup.waiting.clear();
        lookup.note.clear();
    }
    if (lookup.stage != LOOKUP_IDLE && !same_disc(app)) {
        // The disc went (the tray opened, another drive): its answer is of no use now.
        lookup_cancel(lookup, app.dev.net);
        lookup.note.clear();
    }
    if (lookup.stage != LOOKUP_IDLE) {
        switch (lookup_step(lookup, app.dev.net, app.dev.clock.now())) {
            case LOOKUP_FOUND:
                found(app);
                break;
            case LOOKUP_NOT_FOUND:
                set_note(app, LOOKUP_NOT_FOUND_TEXT, LOOKUP_NOTE_SECONDS);
                break;
            case LOOKUP_FAILED:
                set_note(app, LOOKUP_FAILED_TEXT + record_text(lookup.failure, NOTE_WIDTH), LOOKUP_NOTE_SECONDS);
                break;
            case LOOKUP_NOTHING_YET:
                break;
        }
    }
    show_row_note(app);
}

void lookup_by_hand(App& app) {
    if (!app.lookup.waiting.empty() && waiting_key(app) == app.lookup.waiting_for) {
        choose_waiting(app);
        return;
    }
    if (app.disc.idnum.empty() || app.lookup.stage != LOOKUP_IDLE) return;
    if (!app.lookup.enabled) {
        set_note(app, LOOKUP_OFF_TEXT, LOOKUP_NOTE_SECONDS);
        show_row_note(app);
        return;
    }
    if (app.disc.musicbrainz_id.empty() && app.disc.freedb_id.empty()) return;
    begin(app, true);
    show_row_note(app);
}
