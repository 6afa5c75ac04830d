#pragma once
// The one text-input field of the program: every prompt for a name, a file, a time, a title or
// a lyric line goes through line_editor, and the key that ended it is left in editor_exit.
// While it waits the status panel keeps moving and the transport can be nudged.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/line_editor_state.hpp"

struct App;

// A field `width` wide at `row`, after `prompt` printed at `column`. A positive column asks
// for a padded field (the text without its leading blanks, cut and padded to exactly `width`
// characters), a negative one for an unpadded field that keeps the text as it is. On return
// `column` is where the field begins (just after the prompt) and `text` holds the returned
// text, trailing blanks removed; the ending key is in app.editor.editor_exit. Esc returns the
// edited text too: the caller discards it.
std::string line_editor(App& app, int16_t row, int16_t& column, int16_t width, std::string_view prompt,
                        std::string& text);
std::string line_editor(App& app, int16_t row, int column, int16_t width, std::string_view prompt,
                        std::string& text);

// What a padded field of `width` starts with for `text`: its leading blanks removed, cut and
// padded to `width`.
std::string padded_field_text(std::string_view text, int16_t width);
