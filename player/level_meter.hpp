#pragma once
// The input level meter that fills row 3 while the bar shows BAR_LEVEL: the loudest of 100
// live samples, drawn as two bars growing outwards from the middle.
struct App;

constexpr int LEVEL_SAMPLES = 100;
constexpr double LEVEL_DIVISOR = 3.6;
constexpr int LEVEL_YELLOW_MAX = 25;  // blocks beyond these turn red
constexpr int LEVEL_HALF_WIDTH = 37;

void draw_level_meter(App& app);
