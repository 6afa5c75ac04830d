#include "utils/mixer_screen.hpp"

#include <algorithm>
#include <string>

#include "platform/system/cp437.hpp"
#include "cdrom/sound_blaster.hpp"
#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/messages.hpp"

namespace {
constexpr const char* MIXER_TITLE = "SoundBlaster Pro / 16* Mixer";
constexpr const char* MIXER_HELP = "#Use @UP#/@DOWN# to select Scale, @LEFT#/@RIGHT# to adjust.";
constexpr int16_t MESSAGE_SCALE_NAMES = 107;
constexpr int SCAN_UP = 72, SCAN_DOWN = 80, SCAN_LEFT = 75, SCAN_RIGHT = 77;
constexpr uint8_t FULL_BLOCK = 219, SHADE = 177;
constexpr int TITLE_ROW = 4, NAME_COLUMN = 12, HELP_COLUMN = 15;

struct Scale {
    uint8_t reg;
    bool pair;
};

Scale scale(int16_t i) {
    const std::string field = std::string(MIXER_SCALES).substr(static_cast<size_t>(3 * (i - 1)), 3);
    return {static_cast<uint8_t>(std::stoi(field.substr(1))), field[0] == '-'};
}

uint16_t base_port(const App& app) { return static_cast<uint16_t>(app.player.sb_base); }

void draw_scale(App& app, int16_t i) {
    const Scale s = scale(i);
    const auto level = static_cast<int16_t>(sb_mixer_get(app.dev.ports, base_port(app), s.reg) >> 4);
    screen_foreground(app.screen, 15);
    print_at(app.screen, static_cast<int16_t>(2 * i + 4), NAME_COLUMN,
             message_slot(app.messages, MESSAGE_SCALE_NAMES, 8, i - 1));
    if (i == app.mixer.selected) {
        screen_foreground(app.screen, 14);
        app.mixer.level = level;
    } else {
        screen_foreground(app.screen, 7);
    }
    screen_print(app.screen, " [" + cp437_glyph(FULL_BLOCK, static_cast<size_t>(3 * level)) +
                                 cp437_glyph(SHADE, static_cast<size_t>(MIXER_BAR_WIDTH - 3 * level)) + "]");
}

void draw_mixer(App& app) {
    screen_foreground(app.screen, 15);
    print_at(app.screen, TITLE_ROW, 0, MIXER_TITLE);
    print_markup(app.screen, app.layout.work_top + app.layout.work_rows - 1, HELP_COLUMN, MIXER_HELP);
    for (int16_t i = 1; i <= MIXER_SCALE_COUNT; ++i) draw_scale(app, i);
    screen_foreground(app.screen, 7);
}

void change_level(App& app, int by) {
    MixerState& m = app.mixer;
    const auto level = static_cast<int16_t>(std::clamp(m.level + by, 0, static_cast<int>(MIXER_LEVEL_MAX)));
    const Scale s = scale(m.selected);
    if (s.pair) {
        sb_mixer_set(app.dev.ports, base_port(app), s.reg, static_cast<uint8_t>(level * 16));
        sb_mixer_set(app.dev.ports, base_port(app), static_cast<uint8_t>(s.reg + 1), static_cast<uint8_t>(level * 16));
    } else {
        sb_mixer_set(app.dev.ports, base_port(app), s.reg, static_cast<uint8_t>(level * 16 + level));
    }
    draw_scale(app, m.selected);
    screen_foreground(app.screen, 7);
}
}  // namespace

void mixer_screen(App& app, int event) {
    MixerState& m = app.mixer;
    switch (event) {
        case MIXER_INIT:
            m.selected = 1;
            return;
        case MIXER_DRAW:
            draw_mixer(app);
            return;
        case SCAN_UP:
        case SCAN_DOWN:
            m.selected = static_cast<int16_t>(std::clamp(m.selected + (event == SCAN_UP ? -1 : 1), 1,
                                                         static_cast<int>(MIXER_SCALE_COUNT)));
            draw_mixer(app);
            return;
        case SCAN_LEFT:
            change_level(app, -1);
            return;
        case SCAN_RIGHT:
            change_level(app, 1);
            return;
        default:
            return;
    }
}
