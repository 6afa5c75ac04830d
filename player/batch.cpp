#include "player/batch.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "config/settings.hpp"
#include "core/app.hpp"
#include "library/disc_info.hpp"
#include "library/lyrics_file.hpp"
#include "lyrics/lrc.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/terminal_session.hpp"
#include "player/environment_table.hpp"
#include "player/remote_control.hpp"
#include "player/transport.hpp"
#include "tui/error_trap.hpp"
#include "tui/text.hpp"
#include "views/track_list_view.hpp"
#include "views/unit_scan_view.hpp"

namespace {
constexpr const char* PROGRAM_NAME = "tunedek";
constexpr const char* CREDIT_TEXT = "Tunedek, the audio-CD player for text screens";
constexpr const char* NO_CD_INSERTED = "No CD inserted.";
constexpr const char* FREEDB_LABEL = "freedb ID: ";
constexpr const char* MUSICBRAINZ_LABEL = "MusicBrainz ID: ";
constexpr const char* WAITING_TEXT = "Waiting for song end (Press any key to continue).";
// Between two looks at the drive while WAIT waits for the track to end.
constexpr double WAIT_STEP_SECONDS = 0.1;

constexpr const char* USAGE_TEXT =
    "Usage: tunedek [WORD[:n] ...]\n"
    "       tunedek CONFIG:FILE | CHECK | !\n"
    "\n"
    "A full-screen audio-CD player for the terminal. Without words it shows the player; with\n"
    "batch words it runs them in order, prints plain lines and exits without taking the screen.\n"
    "Words are separated by single blanks, in any letter case; only their first four letters\n"
    "count, and a number may follow a colon (PLAY:3).\n"
    "\n"
    "  CONFIG:FILE  read the settings from FILE, then start the player\n"
    "  CHECK        print \"No CD inserted.\" and exit when the drive holds no disc\n"
    "  !            start the player without trapping errors\n"
    "\n"
    "  UNIT:n       use drive n (exit status 2 when there is none)\n"
    "  IFCD         go on only when the drive holds a disc (else exit status 1)\n"
    "  IFAU         go on only when the disc has two tracks or more (else exit status 1)\n"
    "  PLAY:n       play from track n to the end of the disc (no n: track 1; -1: a random track)\n"
    "  SING:n       play track n only\n"
    "  WAIT         wait until the track ends, play stops or a key is pressed\n"
    "  NEXT, PREV   play the next or the previous track\n"
    "  STOP         stop play\n"
    "  EJEC         open the tray, or close it when it is open\n"
    "  NOAU         open the tray when a disc is in the drive\n"
    "  NODA         open or close the tray when no disc can be read\n"
    "  INFO         list the tracks with their lengths, the disc's total time and its IDs\n"
    "  DSID         print the disc's freedb (CDDB) ID and its MusicBrainz disc ID\n"
    "  TRAC         print the title of the current track\n"
    "  TNUM         print the number of the current track\n"
    "  TITL         print the disc title\n"
    "  ELAP         print the time played of the current track (MM:SS)\n"
    "  VOLU:n       set the volume, 0 to 99\n"
    "  IFST         exit (status 0) when the drive is playing, else go on\n"
    "  IFPL         exit (status 0) when the drive is not playing, else go on\n"
    "  SCAN         list the drives and their discs\n"
    "  LOCK, UNLO   lock or unlock the drive's door\n"
    "  LRC:n        print track n's lyrics as LRC (LRC: alone: the current track)\n"
    "  VERS, /?     print the version\n"
    "  NOEX         stop here and start the player with what the words left\n"
    "\n"
    "Holding Shift (on the Linux console) while the words run starts the player afterwards.\n"
    "Exit status: 0 done, 1 a condition failed or no disc could be read, 2 no such drive.\n"
    "\n"
    "Environment (each read when set):\n";

constexpr const char* USAGE_END =
    "\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Every key, setting and file: man tunedek (man ./build/tunedek.1 in a build).\n";

// A text as a line of standard output, exactly but for control codes, shown as their glyphs.
void say(const std::string& text) {
    const std::string line = printable_text(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool end_program(App& app, int code) {
    app.player.exit_code = code;
    app.player.quit = true;
    return false;
}

bool playing(App& app) { return cd_status_flags(app.dev.drives, app.player.drive) & CD_STATUS_PLAYING; }

void read_position(App& app) {
    PlayerState& p = app.player;
    cd_read_position(app.dev.drives, p.drive, p.position, p.toc);
}

const std::string& track_title(const App& app, int track) {
    const size_t k = static_cast<size_t>(std::clamp(track, 0, static_cast<int>(app.disc.track_titles.size()) - 1));
    return app.disc.track_titles[k];
}

void say_playing(const App& app) {
    say("");
    say("Playing: " + track_title(app, app.player.current_track));
}

void say_disc_title(const App& app) {
    say("");
    say("Disc: " + app.disc.disc_title);
}

// The IDs the metadata services know the disc by; "-" when the table gives none.
void say_disc_ids(const App& app) {
    say(FREEDB_LABEL + (app.disc.freedb_id.empty() ? "-" : app.disc.freedb_id));
    say(MUSICBRAINZ_LABEL + (app.disc.musicbrainz_id.empty() ? "-" : app.disc.musicbrainz_id));
}

// PLAY and SING: the track of the word's number, -1 a random one, anything else track 1.
void choose_track(App& app, int n) {
    PlayerState& p = app.player;
    if (n == -1 && p.track_count > 0) n = 1 + std::uniform_int_distribution<int>(0, p.track_count - 1)(app.random);
    p.current_track = static_cast<int16_t>(n >= 1 && n <= p.track_count ? n : 1);
}

void sing(App& app) {
    PlayerState& p = app.player;
    update_track_bounds(app);
    cd_stop(app.dev.drives, p.drive);
    cd_play(app.dev.drives, p.drive, p.track_start, p.track_length);
}

// The CD Info list's line of a track, without the blanks that pad it on the screen.
std::string track_entry(const App& app, int16_t track) {
    std::string mark = " ";
    if (app.playlist.programmed) {
        const int16_t uses = app.playlist.track_uses[static_cast<size_t>(track)];
        mark = uses == 1 ? "+" : (uses > 1 ? "*" : " ");
    }
    const bool lyrics = app.disc.has_lyrics[static_cast<size_t>(track)] != 0;
    const std::string title(cut_to_columns(track_title(app, track), TRACK_TITLE_WIDTH));
    return trim_right(format_template("###.", track) + mark + track_time_text(app, track) + (lyrics ? " * " : " - ") +
                      title);
}

void disc_listing(App& app) {
    const PlayerState& p = app.player;
    say_disc_title(app);
    say("");
    const int16_t listed = std::min<int16_t>(p.track_count, static_cast<int16_t>(app.disc.track_titles.size() - 1));
    for (int16_t t = 1; t <= listed; ++t) say(track_entry(app, t));
    say("");
    say("Total time: " + format_mm_ss(p.position.disc_len_min, p.position.disc_len_sec) + "   (" +
        number_text(app.disc.disc_length) + "frames )");
    say_disc_ids(app);
}

// Every drive, one line each: its number, letter, IDNUM and disc title.
void scan_drives(App& app) {
    for (int16_t d = app.player.first_drive; d <= app.player.last_drive; ++d) {
        bool playing = false;
        say(unit_scan_line(app, d, playing));
    }
}

// Waits up to one step for a key and takes it; true when one came. The step is always spent,
// also when the input device returns early, so the loop around it cannot spin.
bool key_within_step(App& app) {
    const double start = app.dev.clock.now();
    if (app.dev.input.wait_input(WAIT_STEP_SECONDS) && !app.dev.input.poll_key().empty()) return true;
    const double left = WAIT_STEP_SECONDS - (app.dev.clock.now() - start);
    if (left > 0) app.dev.clock.sleep(left);
    return false;
}

// Until the drive stops, moves on to another track, or a key is pressed. The key is taken, so
// that a later WAIT, or the player after NOEX, does not see it again.
void wait_for_song_end(App& app) {
    PlayerState& p = app.player;
    const int16_t remembered = p.current_track;
    say(WAITING_TEXT);
    KeyWaitMode key_mode;
    while (true) {
        read_position(app);
        if (!(p.position.status & CD_STATUS_PLAYING) || p.position.track != remembered) return;
        if (key_within_step(app)) return;
    }
}

// LRC:n: the track's lyrics as an LRC file on standard output; a word on standard error when
// there are none, so a script's file stays empty.
void print_track_lrc(App& app, int n) {
    const PlayerState& p = app.player;
    const int track = n == 0 ? p.current_track : n;
    if (track < 1 || track > p.track_count) {
        std::fprintf(stderr, "No track %d on the disc.\n", track);
        return;
    }
    LyricStore store;
    if (read_track_lyrics(app, store, static_cast<int16_t>(track)) == LYRICS_NONE) {
        std::fprintf(stderr, "No lyrics for track %d.\n", track);
        return;
    }
    for (const std::string& line : write_lrc(store, lrc_header_of(app, static_cast<int16_t>(track)))) say(line);
}

void set_drive_letter(PlayerState& p) { p.drive_letter = std::string(1, static_cast<char>('A' + p.drive)); }

// Words that work on an empty drive: the tray words must, to close or open it, and the version,
// the scan of every drive and the start of the player do not need the current drive's disc.
constexpr const char* WITHOUT_DISC[] = {"EJEC", "NOAU", "NODA", "VERS", "/?  ", "SCAN", "NOEX"};

bool needs_disc(const std::string& code) {
    return std::none_of(std::begin(WITHOUT_DISC), std::end(WITHOUT_DISC), [&](const char* c) { return code == c; });
}

// The line as the words are read from it: leading blanks gone, up to a CR or NUL. `upper` is
// in code page 437 with a-z upper-cased; `raw` keeps the typed text for a file name.
struct CommandLine {
    std::string raw;
    std::string upper;
};

CommandLine normalised(const std::string& line) {
    CommandLine out;
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos) return out;
    out.raw = line.substr(begin);
    out.raw = out.raw.substr(0, out.raw.find_first_of(std::string("\r\0", 2)));
    out.upper = to_upper(out.raw);
    return out;
}

void report_trapped(const TrapError& error) { std::fprintf(stderr, "%s\n", trap_report_line(error).c_str()); }

bool run_words(App& app, const std::string& line) {
    identify_disc(app);
    send_disc_titles(app);
    std::string last_code;
    size_t at = 0;  // 0-based: the word starts here
    while (at + 1 < line.size() && last_code != "NOEX") {
        size_t blank = line.find(' ', at);
        if (blank == std::string::npos) blank = line.size();
        // Two blanks in a row end the words.
        if (blank == at) break;
        const std::string word = line.substr(at, blank - at);
        at = blank + 1;
        last_code = command_code(word);
        if (!run_batch_command(app, word)) return false;
    }
    if (app.dev.input.shift_flags() & (SHIFT_LEFT | SHIFT_RIGHT)) return true;
    if (last_code != "NOEX") return end_program(app, 0);
    return true;
}
}  // namespace

std::string command_code(const std::string& word) {
    // Four characters, however many bytes they take.
    std::string code = word.substr(0, cluster_offset(word, 4));
    code.append(4 - std::min<size_t>(4, cluster_count(code)), ' ');
    return code;
}

int command_argument(const std::string& word) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) return 0;
    const int64_t value = round_half_even(numeric_value(std::string_view(word).substr(colon + 1)));
    return static_cast<int>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

bool print_help_or_version(const std::string& command_line) {
    const CommandLine line = normalised(command_line);
    const std::string first = line.upper.substr(0, line.upper.find(' '));
    if (first == "--HELP") {
        std::fputs(USAGE_TEXT, stdout);
        std::fputs(environment_help_text().c_str(), stdout);
        std::fputs(USAGE_END, stdout);
    } else if (first == "--VERSION") {
        std::printf("%s %s\n%s\n", PROGRAM_NAME, VERSION_TEXT, CREDIT_TEXT);
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}

bool run_batch_command(App& app, const std::string& word) {
    PlayerState& p = app.player;
    DriverService& drives = app.dev.drives;
    const std::string code = command_code(word);
    const int n = command_argument(word);

    if (code == "UNIT") {
        if (n < 1 || n > p.drive_count) {
            say("Drive " + number_text(n) + "not available!");
            return end_program(app, 2);
        }
        p.drive = static_cast<int16_t>(p.first_drive + n - 1);
        set_drive_letter(p);
        say("Drive set to:" + number_text(n) + " (" + p.drive_letter + ":)");
        identify_disc(app);
        send_disc_titles(app);
        return true;
    }
    if (code == "IFCD") return cd_disc_ready(drives, p.drive) ? true : end_program(app, 1);
    if (code == "IFAU") return p.track_count >= 2 ? true : end_program(app, 1);
    if (needs_disc(code) && !cd_disc_ready(drives, p.drive)) {
        say("No DISC in drive (" + p.drive_letter + ":)!");
        // Why, when the drive knows: a sheet it cannot read, a runtime folder it may not use.
        const std::string problem = drives.disc_problem(p.drive);
        if (!problem.empty()) say(problem);
        return end_program(app, 1);
    }

    if (code == "PLAY") {
        choose_track(app, n);
        play_current(app);
        say_playing(app);
    } else if (code == "SING") {
        choose_track(app, n);
        sing(app);
        say_playing(app);
    } else if (code == "WAIT") {
        wait_for_song_end(app);
    } else if (code == "NEXT") {
        p.current_track = static_cast<int16_t>(p.current_track + 1);
        play_current(app);
        say_playing(app);
    } else if (code == "PREV") {
        // Track 1 has no previous one: it starts again rather than pausing the drive.
        p.current_track = static_cast<int16_t>(std::max(1, p.current_track - 1));
        play_current(app);
        say_playing(app);
    } else if (code == "STOP") {
        stop_play(app);
    } else if (code == "EJEC" || code == "NOAU" || code == "NODA") {
        const bool disc = cd_disc_ready(drives, p.drive);
        read_position(app);  // an open tray is closed, so its state must be fresh
        if (code == "EJEC" || (code == "NOAU" && disc) || (code == "NODA" && !disc)) eject_or_close(app);
    } else if (code == "INFO") {
        disc_listing(app);
    } else if (code == "DSID") {
        say_disc_ids(app);
    } else if (code == "TRAC") {
        say_playing(app);
    } else if (code == "TNUM") {
        say(number_text(p.current_track));
    } else if (code == "TITL") {
        say_disc_title(app);
    } else if (code == "ELAP") {
        read_position(app);
        say(format_mm_ss(p.position.track_min, p.position.track_sec));
    } else if (code == "VOLU") {
        p.volume = static_cast<int16_t>(n);
        apply_volume(app);  // the panel it refreshes is not on show yet
        say("Volume set to" + number_text(p.volume));
    } else if (code == "IFST") {
        if (playing(app)) return end_program(app, 0);
    } else if (code == "IFPL") {
        if (!playing(app)) return end_program(app, 0);
    } else if (code == "SCAN") {
        p.display_mode = MODE_UNIT_SCAN;
        scan_drives(app);
    } else if (code == "LOCK") {
        cd_door_control(drives, p.drive, DOOR_LOCK);
    } else if (code == "UNLO") {
        cd_door_control(drives, p.drive, DOOR_UNLOCK);
    } else if (code == "LRC:" || code == "LRC ") {
        print_track_lrc(app, n);
    } else if (code == "VERS" || code == "/?  ") {
        say(std::string(VERSION_TEXT) + " - " + CREDIT_TEXT);
    } else if (code != "NOEX") {
        say("I don't know what '" + code + "'is!");
    }
    return true;
}

bool runs_batch_words(const std::string& command_line) {
    const CommandLine line = normalised(command_line);
    return line.upper.size() > 3 && line.upper.rfind("CONFIG:", 0) != 0;
}

bool run_batch_commands(App& app) {
    PlayerState& p = app.player;
    const CommandLine line = normalised(app.command_line);
    if (line.upper.size() <= 3) return true;
    if (print_help_or_version(app.command_line)) return end_program(app, 0);
    set_drive_letter(p);
    try {
        if (line.upper.rfind("CONFIG:", 0) == 0) {
            read_settings_file(app.settings, app.messages, line.raw.substr(7));
            p.data_path = app.settings.path;
            return true;
        }
        if (line.upper == "CHECK") {
            if (cd_disc_ready(app.dev.drives, p.drive)) return true;
            say(NO_CD_INSERTED);
            return end_program(app, 0);
        }
        return run_words(app, line.upper);
    } catch (const TrapError& error) {
        // Nobody watches a screen in a batch run: the failure is reported as a line instead.
        report_trapped(error);
        return line.upper.rfind("CONFIG:", 0) == 0 ? true : end_program(app, 1);
    }
}
