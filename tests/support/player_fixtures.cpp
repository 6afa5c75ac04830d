#include "support/player_fixtures.hpp"

#include "library/playlist.hpp"
#include "platform/screen/text_screen.hpp"

const char* const TWELVE_TRACKS =
    "00:02:00\n04:10:33\n07:45:12\n11:02:70\n15:20:00\n19:01:05\n22:40:40\n26:13:13\n30:00:00\n"
    "34:44:44\n39:10:10\n43:21:21\nleadout 48:32:17\n";

std::string screen_cells(const TextScreen& screen, int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(screen, row, c).ch);
    return out;
}

void use_playlist(PlayList& list, std::initializer_list<int16_t> steps) {
    list.step_count = 0;
    for (int16_t s : steps) list.steps[static_cast<size_t>(++list.step_count)] = s;
    list.programmed = true;
    list.current_step = 1;
    list.marker = static_cast<int16_t>(list.step_count + 1);
}
