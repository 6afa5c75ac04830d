#include "player/start_up.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "cdrom/requests.hpp"
#include "cdrom/sound_blaster.hpp"
#include "config/settings.hpp"
#include "core/app.hpp"
#include "fonts/big_font.hpp"
#include "fonts/font_editor.hpp"
#include "platform/drives/drive_server.hpp"
#include "platform/drives/open_drives.hpp"
#include "platform/input/linux_joystick.hpp"
#include "platform/input/terminal_input.hpp"
#include "platform/net/http_client.hpp"
#include "platform/screen/terminal_screen.hpp"
#include "platform/sound/open_sound_card.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/open_printer.hpp"
#include "platform/system/places.hpp"
#include "platform/system/terminal_session.hpp"
#include "player/batch.hpp"
#include "player/disc_lookup.hpp"
#include "player/library_hint.hpp"
#include "player/lyrics_lookup.hpp"
#include "player/error_handler.hpp"
#include "player/main_loop.hpp"
#include "player/status_panel.hpp"
#include "player/transport.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "utils/calendar.hpp"
#include "utils/mixer_screen.hpp"

namespace {
// Without a home to put the library in, it is the current folder, as it always was.
std::string initial_data_path() {
    std::string path = library_folder();
    if (path.empty()) path = std::filesystem::current_path().string() + "/";
    return path;
}
}  // namespace

bool start_up_before_screen(App& app) {
    PlayerState& p = app.player;
    install_error_trap(app);
    p.time_display = 1;
    app.playlist.marker = 1;
    app.playlist.current_step = 1;
    app.disc.edit_request = 0;
    // A file that fails to load here is reported before the screen is taken over: its "Press any
    // key..." must take a key as it is pressed, unechoed, as it does on the screen.
    std::optional<KeyWaitMode> keys{std::in_place};
    p.data_path = initial_data_path();
    app.settings.path = p.data_path;
    app.settings.folder = settings_folder();
    // The built-in texts serve until the file is read, and after a file that cannot be.
    const std::string messages = settings_file_path(app.settings, "tunedek.msg");
    if (file_exists(messages)) run_trapped(app, [&] { load_message_file(app.messages, messages); });
    if (!cd_driver_present(app.dev.drives)) {
        p.exit_code = 0;
        p.quit = true;
        return false;
    }
    p.sb_base = static_cast<int16_t>(sb_base_port(std::getenv("BLASTER")));
    p.first_drive = cd_first_drive(app.dev.drives);
    p.drive_count = cd_drive_count(app.dev.drives);
    p.last_drive = p.drive_count > 1 ? static_cast<int16_t>(p.first_drive + p.drive_count - 1) : p.first_drive;
    p.drive = p.first_drive;

    load_default_settings(app.settings, app.messages, p.data_path);
    load_big_font(app.font, "");
    run_trapped(app, [&] { read_settings_file(app.settings, app.messages, ""); });
    const std::string font = settings_file_path(app.settings, "tunedek.fnt");
    if (file_exists(font)) run_trapped(app, [&] { load_big_font(app.font, font); });
    p.data_path = app.settings.path;
    // The library's own folder is made when it is ours to make; a folder TUNEDEK or PATH names is
    // the user's.
    const char* named = std::getenv("TUNEDEK");
    if (!(named && *named) && p.data_path == library_folder()) make_folder(p.data_path);
    keys.reset();
    // Batch commands on the command line run here.
    if (!run_batch_commands(app)) return false;
    configure_lookup(app);
    configure_lyrics_lookup(app);
    return true;
}

void start_up_screen(App& app) {
    PlayerState& p = app.player;
    p.mouse_present = mouse_reset(app);
    mouse_status(app);
    calendar_screen(app, CALENDAR_INIT);
    mixer_screen(app, MIXER_INIT);
    font_editor(app, FONT_EDITOR_INIT);
    app.timers.blank_minutes = 0;
    app.timers.blank_active = false;
    app.timers.blank_clock = app.dev.clock.now();
    screen_set_active_page(app.screen, 1);
    screen_color(app.screen, 7, 0);
    screen_clear(app.screen);
    screen_set_active_page(app.screen, 0);
    screen_set_visible_page(app.screen, 0);
    screen_clear(app.screen);
    if (p.mouse_present) mouse_show(app);

    app.layout.work_top = 4;
    p.alt_video = 0;
    run_trapped(app, [&] { set_screen_height(app); });
    int16_t mode = setting(app.settings, SET_MODE);
    p.display_mode = mode >= 0 && mode <= MODE_MIXER ? mode : static_cast<int16_t>(MODE_PLAYLIST);
    p.full_screen = static_cast<int16_t>(setting(app.settings, SET_FULL) ? 0 : 1);
    toggle_full_screen(app);

    screen_color(app.screen, 15, 0);
    big_text(app.screen, app.font, static_cast<int16_t>(app.layout.work_rows / 2 + app.layout.work_top - 2), 22, 0, 0,
             message_text(app.messages, 2));
    screen_color(app.screen, 7, 0);
    // With several drives and auto play, the unit scan finds a playing drive here.
    select_drive(app);
    p.volume = 99;
    const int16_t vdev = setting(app.settings, SET_VDEV);
    if (vdev > 0) p.volume = sb_read_volume(app.dev.ports, vdev);
    // A drive that was there before this start (kept by the server, or set by a batch word)
    // keeps its volume; only a fresh one, at its full 255, starts at the top.
    const int16_t kept = vdev == 0 ? cd_read_volume(app.dev.drives, p.drive) : -1;
    if (kept >= 0) p.volume = static_cast<int16_t>(std::min<long>(99, std::lround(kept / 2.55)));
    apply_volume(app);
    draw_frame(app);
    hint_library_in_current_folder(app);
    calibrate_speed(app);
}

namespace {
std::string joined_arguments(int argc, char** argv) {
    std::string line;
    for (int k = 1; k < argc; ++k) {
        if (k > 1) line += ' ';
        line += argv[k];
    }
    return line;
}

void seed_random(App& app) {
    const char* seed = std::getenv("TUNEDEK_SEED");
    if (seed && *seed) {
        app.random.seed(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    } else {
        app.random.seed(static_cast<uint32_t>(app.dev.clock.seconds_since_midnight() * 1000));
    }
}
}  // namespace

namespace {
void print_kept_reports(App& app) {
    for (const TrapError& report : app.kept_reports) std::fprintf(stderr, "%s\n", trap_report_line(report).c_str());
    app.kept_reports.clear();
}
}  // namespace

void show_kept_reports(App& app) {
    app.report_place = App::ReportPlace::ON_SCREEN;
    const std::vector<TrapError> reports = std::move(app.kept_reports);
    app.kept_reports.clear();
    for (const TrapError& report : reports) {
        // What failed was passed over at start-up, so there is nothing to try again.
        if (on_error(app, report) == TrapOutcome::ABORT) return;
    }
}

void attach_player_hooks(App& app) {
    app.hooks.update_status = update_status;
    app.hooks.keep_playing = keep_playing;
    app.hooks.nudge_transport = nudge_transport;
}

int tunedek_main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--drive-server") return drive_server_main(argc, argv);
    if (print_help_or_version(joined_arguments(argc, argv))) return 0;
    SystemClock clock;
    std::unique_ptr<DriverService> drives = open_drives(clock);
    TerminalSession session;
    FdTerminalPort port(STDOUT_FILENO, &session.resize);
    TerminalScreen display(port, session.kind, terminal_blinks_in_environment());
    TerminalInput input(STDIN_FILENO, &session.resize, terminal_wants_mouse(session.kind), session.kind);
    LinuxJoystick joystick;
    ExecCommandRunner commands(&session);
    std::unique_ptr<PortBus> ports = open_port_bus(clock, sb_base_port(std::getenv("BLASTER")), *drives);
    std::unique_ptr<Printer> printer = open_printer();
    HttpClient net(HttpClientSetup{lookup_user_agent()});
    App app(Devices{*drives, display, input, joystick, clock, commands, *ports, *printer, net});
    attach_player_hooks(app);
    app.command_line = joined_arguments(argc, argv);
    screen_init(app.screen, 25);
    seed_random(app);
    app.report_place = runs_batch_words(app.command_line) ? App::ReportPlace::PRINTED : App::ReportPlace::KEPT;
    bool started = false;
    try {
        started = start_up_before_screen(app);
    } catch (const TrapError& error) {
        std::fprintf(stderr, "%s\n", trap_report_line(error).c_str());
        return 1;
    }
    if (!started) {
        print_kept_reports(app);
        if (!cd_driver_present(*drives)) std::printf("%s\n", printable_text(message_text(app.messages, 1)).c_str());
        return app.player.exit_code;
    }
    if (!session.enter()) {
        print_kept_reports(app);
        std::fprintf(stderr, "tunedek: the player needs a terminal (standard input and output).\n");
        return 1;
    }
    app.report_place = App::ReportPlace::ON_SCREEN;
    try {
        run_trapped(app, [&] { start_up_screen(app); });
        show_kept_reports(app);
        if (!app.player.quit) main_loop(app);
    } catch (const TrapError& error) {
        // Started with "!": the failure ends the program, the terminal given back first.
        session.leave();
        std::fprintf(stderr, "%s\n", trap_report_line(error).c_str());
        return 1;
    }
    session.leave();
    return app.player.exit_code;
}
