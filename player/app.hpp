#pragma once
// The process-wide records, created once by start-up (or by a test) and passed down.
#include <random>
#include <string>

#include "config/settings.hpp"
#include "fonts/big_font.hpp"
#include "library/disc_record.hpp"
#include "library/playlist.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/clock/clock.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/input/input_device.hpp"
#include "platform/screen/screen_device.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/sound/port_bus.hpp"
#include "platform/system/command_runner.hpp"
#include "player/player_state.hpp"
#include "tui/line_editor.hpp"
#include "tui/messages.hpp"
#include "tui/screen_layout.hpp"
#include "utils/mixer_screen.hpp"
#include "views/frequency_bars_view.hpp"
#include "views/lyrics_view.hpp"
#include "views/timer_state.hpp"
#include "views/view_state.hpp"

struct Devices {
    DriverService& drives;
    ScreenDevice& display;
    InputDevice& input;
    Joystick& joystick;
    Clock& clock;
    CommandRunner& commands;
    // The I/O ports and the sound card on them; none unless given.
    PortBus& ports = empty_port_bus();
};

struct App {
    explicit App(const Devices& devices) : dev(devices) {}
    Devices dev;
    TextScreen screen;
    ScreenLayout layout;
    PlayerState player;
    DiscRecord disc;
    PlayList playlist;
    MessageTable messages;
    SettingsTable settings;
    BigFont font;
    ViewState views;
    TimerState timers;
    BarParams bars;
    MixerState mixer;
    LineEditorState editor;
    LyricStore lyrics;
    LyricView lyric_view;
    std::string command_line;
    // Seeded at start from the clock, or from TUNEDEK_SEED so tests can repeat a jumble.
    std::mt19937 random{1};
};
