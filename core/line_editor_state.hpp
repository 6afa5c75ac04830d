#pragma once
// What the one text-input field keeps between calls, and how a call ended.
#include <cstdint>
#include <string>
#include <string_view>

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

