#pragma once
// Where the font editor stands: kept for the whole run, so leaving and coming back finds the
// same glyph, pointer and chart code.
#include <cstdint>
#include <string>

enum FontEditorEvent : int { FONT_EDITOR_INIT = -1, FONT_EDITOR_DRAW = 0, FONT_EDITOR_CLICK = -2 };

struct FontEditorState {
    int16_t glyph = 2;  // 1..count; stands for code glyph + 31
    int16_t pointer_row = 1;
    int16_t pointer_column = 1;
    int16_t chart_code = 128;  // 128..255, the character offered for placing
    std::string brush = " ";   // the character last placed or picked
    std::string strip;         // codes 32 to count + 31, 127 as a blank: the row of glyphs
};
