#pragma once
// The font editor (mode 15): the big font edited glyph by glyph, block characters placed cell by
// cell from a chart of the upper half of code page 437, glyphs widened and narrowed, and fonts
// loaded and saved. Edits change the loaded font at once, so every large text shows them.
#include <cstdint>

#include "core/font_editor_state.hpp"

struct App;
struct BigFont;

// FONT_EDITOR_INIT starts afresh on glyph 2 (start-up); FONT_EDITOR_DRAW draws the whole screen;
// FONT_EDITOR_CLICK acts on a click at the player's mouse position; any other value is the scan
// code of an extended key. A load or save that fails goes to the error trap, whose Retry tries
// that file again.
void font_editor(App& app, int event);

// Widens glyph g by one blank column at its right edge (by = +1) or removes its rightmost column
// (by = -1); the later glyphs keep their shapes and move along.
void change_glyph_width(BigFont& font, int16_t glyph, int by);
