#pragma once
// The karaoke view (mode 4, "Karaoke"): the line being sung in the large font, in the
// karaoke colours (settings KTEXT on KBACK), with the next line in small print on the last
// row of the work area and the countdown marker before it.
#include <string_view>

struct App;
struct LyricStore;
struct LyricView;

// The view of mode 4, every pass.
void draw_karaoke_view(App& app, const LyricStore& store, LyricView& view);
// The large-text box: the work area without its last row.
void draw_karaoke_line(App& app, std::string_view text);
