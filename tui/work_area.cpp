#include "tui/work_area.hpp"

#include "core/player_state.hpp"
#include "core/screen_layout.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "tui/draw.hpp"

void clear_work_area(TextScreen& screen, const ScreenLayout& layout, const BigFont& font, PlayerState& player,
                     std::string_view title) {
    for (int row = layout.work_top; row < layout.work_top + layout.work_rows; ++row)
        print_at(screen, static_cast<int16_t>(row), 1, BLANK_LINE);
    player.redraw = true;
    player.shown_mode = -1;
    player.drawn_top = -1;
    screen_foreground(screen, 3);
    if (!title.empty()) big_text(screen, font, 5, 2, 0, 0, title);
    screen_foreground(screen, 7);
}
