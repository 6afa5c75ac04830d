#pragma once
// The process-wide records, created once by start-up (or by a test) and passed down.
#include <random>
#include <string>
#include <vector>

#include "core/bar_params.hpp"
#include "core/big_font.hpp"
#include "core/calculator_state.hpp"
#include "core/calendar_state.hpp"
#include "core/catalog_state.hpp"
#include "core/config_screen_state.hpp"
#include "core/disc_record.hpp"
#include "core/font_editor_state.hpp"
#include "core/line_editor_state.hpp"
#include "core/lookup_state.hpp"
#include "core/lrclib_state.hpp"
#include "core/lyric_store.hpp"
#include "core/lyric_view.hpp"
#include "core/message_table.hpp"
#include "core/mixer_state.hpp"
#include "core/player_hooks.hpp"
#include "core/player_state.hpp"
#include "core/playlist.hpp"
#include "core/remote_state.hpp"
#include "core/screen_layout.hpp"
#include "core/settings_table.hpp"
#include "core/timer_state.hpp"
#include "core/unifont_table.hpp"
#include "core/view_state.hpp"
#include "platform/clock/clock.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/input/input_device.hpp"
#include "platform/net/net_service.hpp"
#include "platform/screen/screen_device.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/sound/port_bus.hpp"
#include "platform/system/command_runner.hpp"
#include "platform/system/printer.hpp"
#include "platform/system/trap_error.hpp"

struct Devices {
    DriverService& drives;
    ScreenDevice& display;
    InputDevice& input;
    Joystick& joystick;
    Clock& clock;
    CommandRunner& commands;
    // The I/O ports and the sound card on them; none unless given.
    PortBus& ports = empty_port_bus();
    // Where listings go; a printer that takes nothing unless given.
    Printer& printer = no_printer();
    // The web services the disc lookups ask; none unless given.
    NetService& net = no_net_service();
};

struct App {
    explicit App(const Devices& devices) : dev(devices) { font.unifont = &unifont; }
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    Devices dev;
    TextScreen screen;
    ScreenLayout layout;
    PlayerState player;
    DiscRecord disc;
    PlayList playlist;
    MessageTable messages;
    SettingsTable settings;
    BigFont font;
    UnifontTable unifont;
    FontEditorState font_editor;
    ViewState views;
    TimerState timers;
    BarParams bars;
    MixerState mixer;
    CalculatorState calculator;
    CalendarState calendar;
    ConfigScreenState config_screen;
    LineEditorState editor;
    LyricStore lyrics;
    LyricView lyric_view;
    CatalogState catalog;
    LookupState lookup;
    LrclibState lrclib;
    RemoteState remote;
    PlayerHooks hooks;
    std::string command_line;
    // Failures raise the report and its questions; without the trap ("!") they end the program.
    bool error_trap_installed = false;
    // Where a report goes. No report is drawn before the screen is up: a batch run prints it as
    // one line on standard error, a player keeps it to show once its screen is up.
    enum class ReportPlace : uint8_t { ON_SCREEN, PRINTED, KEPT } report_place = ReportPlace::ON_SCREEN;
    std::vector<TrapError> kept_reports;
    // Seeded at start from the clock, or from TUNEDEK_SEED so tests can repeat a jumble.
    std::mt19937 random{1};
};
