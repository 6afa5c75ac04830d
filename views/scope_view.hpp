#pragma once
// The scope (mode 8): 80 consecutive live samples across the screen at half-row resolution,
// each point moved by erasing one character and printing one.
struct App;

constexpr int SCOPE_COLUMNS = 80;

// The view of mode 8, every pass.
void draw_scope_view(App& app);
void draw_scope(App& app);
