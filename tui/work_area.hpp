#pragma once
// Blanking the work area under a large title.
#include <string_view>

struct TextScreen;
struct ScreenLayout;
struct BigFont;
struct PlayerState;

// Blanks rows work_top .. work_top + work_rows - 1 in the current colours, marks the views and
// the panel for a full redraw, and draws a non-empty title large in cyan at row 5, column 2.
// Leaves the foreground light grey.
void clear_work_area(TextScreen& screen, const ScreenLayout& layout, const BigFont& font, PlayerState& player,
                     std::string_view title);
