#include "tui/error_trap.hpp"

#include <algorithm>
#include <cstdio>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr double KEY_WAIT_SECONDS = 60;
constexpr size_t DETAIL_WIDTH = 79;
constexpr int ABORT_EXIT_CODE = 1;
const std::string RETRY_KEYS = "RCA\x1b";

void clear_work(App& app) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
}
}  // namespace

std::string error_text(int16_t number, int32_t location) {
    switch (number) {
        case ERR_ILLEGAL_CALL:
            return location == LOCATION_VIDEO_MODE ? "The alternate video mode is not supported on this video card."
                                                   : "Illegal function call.";
        case ERR_DEVICE_TIMEOUT:
        case ERR_DEVICE_FAULT: return "The printer is not ready!";
        case ERR_OUT_OF_PAPER: return "The printer is out of paper!";
        case ERR_BAD_FILE_NUMBER:
        case ERR_BAD_FILE_NAME: return "You have used an illegal character in your file name.";
        case ERR_FILE_NOT_FOUND: return "File not found. Try re-typing the name.";
        case ERR_DISK_FULL: return "The disk is full: the file was not saved, and the old file is kept.";
        case ERR_INPUT_PAST_END: return "Invalid file!";
        case ERR_DEVICE_UNAVAILABLE: return "Device un-available!";
        case ERR_WRITE_REFUSED: return "The file could not be written: the old file is kept.";
        case ERR_DISK_NOT_READY: return "Problem reading the disk.";
        case ERR_DISK_MEDIA: return "Your disk MAY be damaged, or the drive may need maintenance.";
        default: return "An unknown problem has occurred.";
    }
}

bool error_offers_retry(int16_t number) {
    return number == ERR_DEVICE_TIMEOUT || number == ERR_DEVICE_FAULT || number == ERR_DISK_NOT_READY ||
           number == ERR_DISK_MEDIA || number == ERR_DISK_FULL || number == ERR_WRITE_REFUSED;
}

void install_error_trap(App& app) { app.error_trap_installed = app.command_line != "!"; }

std::string error_dialog(App& app, const TrapError& error) {
    screen_color(app.screen, 20, 0);
    big_text(app.screen, app.font, app.layout.work_top, 1, 0, 0, "Error!");
    screen_color(app.screen, 14, 0);
    const auto row = static_cast<int16_t>(app.screen.cursor_row + 1);
    print_at(app.screen, row, 1, "ERROR#" + number_text(error.number) + " at line " + number_text(error.location));
    screen_color(app.screen, 15, 0);
    print_at(app.screen, static_cast<int16_t>(row + 2), 1, error_text(error.number, error.location));
    // Which file it was, and what is wrong with it.
    const std::string detail = error.what();
    if (!detail.empty()) {
        screen_color(app.screen, 7, 0);
        // Wrapped at a blank where there is one, over the rows above the question; the rows
        // count columns, and a cut never splits a character.
        std::string rest = detail;
        const int last_row = app.layout.work_top + 11;
        for (int detail_row = row + 3; !rest.empty() && detail_row <= std::max(row + 4, last_row); ++detail_row) {
            size_t cut = cut_to_columns(rest, DETAIL_WIDTH).size();
            if (cut < rest.size()) {
                const size_t blank = rest.rfind(' ', cut);
                if (blank != std::string::npos && blank > 0) cut = blank;
            }
            if (cut == 0) cut = grapheme_length(rest, 0);
            print_at(app.screen, static_cast<int16_t>(detail_row), 1, rest.substr(0, cut));
            rest.erase(0, cut);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        }
    }
    if (!error_offers_retry(error.number)) return "";
    print_markup(app.screen, static_cast<int16_t>(app.layout.work_top + 12), 2,
                 "$Do you want to: @R#etry, @C#ancel, or @A#bort Program$?");
    return std::string(1, wait_for_key_in(app, RETRY_KEYS));
}

TrapOutcome on_error(App& app, const TrapError& error) {
    if (app.report_place == App::ReportPlace::PRINTED) {
        std::fprintf(stderr, "%s\n", trap_report_line(error).c_str());
        return TrapOutcome::CONTINUE;
    }
    if (app.report_place == App::ReportPlace::KEPT) {
        app.kept_reports.push_back(error);
        return TrapOutcome::CONTINUE;
    }
    clear_work(app);
    const std::string answer = error_dialog(app, error);
    if (answer == "R") {
        clear_work(app);
        return TrapOutcome::RETRY;
    }
    if (answer == "A") {
        screen_color(app.screen, 7, 0);
        screen_clear(app.screen);
        app.player.quit = true;
        app.player.exit_code = ABORT_EXIT_CODE;
        return TrapOutcome::ABORT;
    }
    if (answer != "C") press_any_key(app, KEY_WAIT_SECONDS);
    clear_work(app);
    request_refresh(app);
    return TrapOutcome::CONTINUE;
}

void trapped(App& app, const std::function<void()>& operation) {
    while (true) {
        try {
            operation();
            return;
        } catch (const TrapError& error) {
            if (!app.error_trap_installed) throw;
            const TrapOutcome outcome = on_error(app, error);
            if (outcome == TrapOutcome::RETRY) continue;
            throw TrapAbandoned{outcome == TrapOutcome::ABORT};
        }
    }
}

void press_any_key(App& app, double seconds) {
    screen_color(app.screen, 7, 0);
    print_at(app.screen, static_cast<int16_t>(app.layout.work_top + 14), 2, "Press any key...");
    app.player.pending_key.clear();
    // Nobody can answer from a file or a pipe.
    if (!app.dev.input.interactive()) return;
    const double until = app.dev.clock.now() + seconds;
    while (app.dev.input.poll_key().empty()) {
        const double left = until - app.dev.clock.now();
        if (left <= 0) return;
        pass_status(app);
        idle_wait(app, std::min(left, PASS_WAIT_SECONDS));
    }
}

std::string trap_report_line(const TrapError& error) {
    std::string line = "tunedek: ERROR" + number_text(error.number) + "at line " + number_text(error.location) + ": " +
                       error_text(error.number, error.location);
    std::string detail = error.what();
    // One line, whatever a file name holds.
    for (char& c : detail)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    if (!detail.empty()) line += " (" + detail + ")";
    return line;
}
