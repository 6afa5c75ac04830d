#include "library/printing.hpp"

#include <algorithm>

#include "cdrom/disc.hpp"
#include "core/app.hpp"
#include "library/catalog.hpp"
#include "library/disc_identity.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace {
constexpr int MSG_PRINT = 89, MSG_PRINT_QUESTION = 90, MSG_PRINTING = 91;
constexpr const char* FORM_FEED = "\f";
constexpr const char* LINE_END = "\r\n";
constexpr size_t CATALOG_ENTRY_WIDTH = 75;
constexpr int16_t MIN_LYRIC_LINES = 3;

const std::string RULE(80, '=');

const std::string& title_of(const App& app, int track) {
    static const std::string none;
    return track >= 0 && static_cast<size_t>(track) < app.disc.track_titles.size()
               ? app.disc.track_titles[static_cast<size_t>(track)]
               : none;
}

bool has_lyrics(const App& app, int track) {
    return track >= 0 && static_cast<size_t>(track) < app.disc.has_lyrics.size() &&
           app.disc.has_lyrics[static_cast<size_t>(track)];
}

void confirm_and_print(App& app, const std::string& word, const std::vector<std::string>& lines) {
    PlayerState& p = app.player;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, p, message_text(app.messages, MSG_PRINT) + " " + word);
    print_markup(app.screen, app.layout.work_top + 8, 2,
                 message_text(app.messages, MSG_PRINT_QUESTION) + " " + word + "?");
    screen_color(app.screen, 7, 0);
    const bool yes = ask_yes_no(app) == ANSWER_YES;
    if (yes) {
        clear_work_area(app.screen, app.layout, app.font, p, message_text(app.messages, MSG_PRINTING));
        app.dev.display.present(app.screen);
        const std::string bytes = listing_bytes(lines);
        trapped(app, [&] { app.dev.printer.print(bytes); });
    }
    p.drawn_top = -1;
}
}  // namespace

std::vector<std::string> disc_info_listing(const App& app) {
    const PlayerState& p = app.player;
    std::vector<std::string> lines{app.disc.disc_title, RULE};
    const int16_t n = std::min<int16_t>(toc_track_count(p.toc), static_cast<int16_t>(app.disc.track_titles.size() - 1));
    bool any_lyrics = false;
    for (int16_t t = 1; t <= n; ++t) {
        any_lyrics = any_lyrics || has_lyrics(app, t);
        lines.push_back(format_template("##.", t) + "  " + track_length_text(app, t) +
                        (has_lyrics(app, t) ? " * " : " - ") + title_of(app, t));
    }
    lines.emplace_back();
    lines.push_back("Total time: " + format_mm_ss(p.position.disc_len_min, p.position.disc_len_sec) + "   (" +
                    number_text(app.disc.disc_length) + "frames )");
    if (any_lyrics) {
        lines.emplace_back();
        lines.emplace_back("Tracks marked '*' have lyrics.");
    }
    return lines;
}

std::vector<std::string> lyrics_listing(const App& app) {
    std::vector<std::string> lines{"Track  : " + title_of(app, app.player.current_track),
                                   "From CD: " + app.disc.disc_title, RULE};
    for (int k = 1; k <= app.lyrics.count && k <= MAX_LYRIC_LINES; ++k)
        lines.push_back(app.lyrics.text[static_cast<size_t>(k)]);
    return lines;
}

std::vector<std::string> catalog_listing(App& app) {
    std::vector<std::string> lines{
        app.dev.clock.date() + "         Catalog of " + catalog_type_name(app.catalog.catalog_type), RULE};
    for (int i = 1; i <= app.lyrics.count && i <= MAX_LYRIC_LINES; ++i) {
        const std::string& entry = app.lyrics.text[static_cast<size_t>(i)];
        lines.push_back(format_template("###", i) + (entry.size() > 3 ? std::string(cut_to_columns(std::string_view(entry).substr(3), CATALOG_ENTRY_WIDTH)) : ""));
    }
    return lines;
}

std::string listing_bytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += printable_text(line) + LINE_END;
    return bytes + FORM_FEED;
}

void print_command(App& app) {
    switch (app.player.display_mode) {
        case MODE_PLAYLIST:
        case MODE_CD_INFO:
            confirm_and_print(app, "CDInfo", disc_info_listing(app));
            return;
        case MODE_LYRICS:
        case MODE_KARAOKE:
            if (app.lyrics.count >= MIN_LYRIC_LINES) confirm_and_print(app, "Lyrics", lyrics_listing(app));
            return;
        case MODE_CATALOG:
            if (app.lyrics.lyrics_track == LYRICS_CATALOG) confirm_and_print(app, "Catalog", catalog_listing(app));
            return;
        default:
            return;
    }
}
