#pragma once
// The one text-input field of the program: every prompt for a name, a file, a time, a title or
// a lyric line goes through line_editor, and the key that ended it is left in editor_exit.
// While it waits the status panel keeps moving and the transport can be nudged.
#include <cstdint>
#include <string>
#include <string_view>

struct App;

// Shared by every line_editor call for the whole run.
struct LineEditorState {
    // How the last call ended: "" Enter, "ESC", "8" Up, "2" Down, "7" Home, "1" End, "9" PgUp,
    // "3" PgDn, "del" Alt-D, "ins" Alt-I, "top" Alt-T, "bot" Alt-B, "copy" Alt-C, or "\" and the
    // text from the cursor on (Ctrl-Enter). Set to "+" and a tail before a call, the tail is
    // appended to the text that call starts with.
    std::string editor_exit;
    std::string clipboard;
    int16_t insert_mode = 0;  // 0 overwrite, 1 insert; Ins toggles it
};

constexpr std::string_view EXIT_ENTER = "", EXIT_ESC = "ESC", EXIT_UP = "8", EXIT_DOWN = "2", EXIT_HOME = "7",
                           EXIT_END = "1", EXIT_PAGE_UP = "9", EXIT_PAGE_DOWN = "3", EXIT_DELETE_LINE = "del",
                           EXIT_INSERT_LINE = "ins", EXIT_TOP = "top", EXIT_BOTTOM = "bot", EXIT_COPY = "copy";
// Ctrl-Enter's exit code begins with this; a tail to carry into the next call begins with "+".
constexpr char EXIT_SPLIT = '\\', CARRY_TAIL = '+';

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
