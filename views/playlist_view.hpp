#pragma once
// The PlayList grid (mode 1): one cell per track, or per step in programmed play, 15 to a line.
#include <cstdint>

struct App;

constexpr int16_t GRID_CELLS_PER_LINE = 15;

void draw_playlist_grid(App& app);
// The cell (1, 2, ...) whose four columns and two rows hold the screen cell, or 0; for
// mouse hover and clicks on the grid.
int16_t playlist_cell_at(const App& app, int row, int column);
