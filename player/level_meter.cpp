#include "player/level_meter.hpp"

#include <algorithm>
#include <string>

#include "platform/system/cp437.hpp"
#include "cdrom/sound_blaster.hpp"
#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/text.hpp"

namespace {
constexpr uint8_t RULE = 205, BLOCK = 254;
constexpr int RULE_COLOUR = 2, RED = 12, YELLOW = 14;
constexpr int METER_ROW = 3, METER_COLUMN = 3;

int sample_amplitude(int b) { return b <= 126 ? 127 - b : b - 127; }
}  // namespace

void draw_level_meter(App& app) {
    const auto base = static_cast<uint16_t>(app.player.sb_base);
    int loudest = 0;
    for (int k = 0; k < LEVEL_SAMPLES; ++k) loudest = std::max(loudest, sample_amplitude(sb_read_sample(app.dev.ports, base)));
    int n = std::max<int>(0, static_cast<int>(round_half_even(loudest / LEVEL_DIVISOR)));
    int r = 0;
    if (n > LEVEL_YELLOW_MAX) {
        r = n - LEVEL_YELLOW_MAX;
        n = LEVEL_YELLOW_MAX;
    }
    const auto run = [](int count, uint8_t code) { return cp437_glyph(code, static_cast<size_t>(std::max(count, 0))); };
    const std::pair<int, std::string> pieces[] = {
        {RULE_COLOUR, run(LEVEL_HALF_WIDTH - n - r, RULE)}, {RED, run(r, BLOCK)}, {YELLOW, run(n, BLOCK)},
        {RULE_COLOUR, "]["}, {YELLOW, run(n, BLOCK)}, {RED, run(r, BLOCK)},
        {RULE_COLOUR, run(LEVEL_HALF_WIDTH - n - r, RULE)},
    };
    screen_locate(app.screen, METER_ROW, METER_COLUMN);
    for (const auto& [colour, text] : pieces) {
        screen_color(app.screen, colour, 0);
        screen_print(app.screen, text);
    }
    screen_color(app.screen, 7, 0);
}
