#pragma once
// The karaoke view (mode 4, "Karaoke"): the line being sung in the large font, in the
// karaoke colours (settings KTEXT on KBACK), with the next line in small print on the last
// row of the work area and the countdown marker before it.
#include <cstddef>
#include <string_view>

struct App;
struct LyricStore;
struct LyricView;

// The view of mode 4, every pass.
void draw_karaoke_view(App& app, const LyricStore& store, LyricView& view);
// The large-text box: the work area without its last row. The first `sung` characters of the
// shown text are in the highlight colour.
void draw_karaoke_line(App& app, std::string_view text, size_t sung = 0);
// The colour of the words already sung: yellow, or bright white on yellow text.
int karaoke_sung_colour(const App& app);
