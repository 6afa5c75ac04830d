#pragma once
// Whether a font file's screen-height command may run. A font in the user's own settings folder
// is the user's; any other (one in the folder the player started in, which someone else may
// have filled) runs its command only after the user allowed that command for that file, once.
#include <string>

struct App;

// The file, in the user's settings folder (SettingsTable::folder), that remembers the commands
// allowed.
constexpr const char* ALLOWED_FONT_COMMANDS_FILE = "font-commands.allowed";

// `path` is a file of `folder` itself (links in the folder count as its own files).
bool file_in_folder(const std::string& path, const std::string& folder);

// The command is remembered as allowed for the font at `font_path` in the list at `list_path`.
bool font_command_remembered(const std::string& list_path, const std::string& font_path, const std::string& command);
// Adds it to the list, which is replaced atomically. Throws TrapError when it cannot be written.
void remember_font_command(const std::string& list_path, const std::string& font_path, const std::string& command);

// The loaded font's `command` (code page 437, not empty) may run: its file is in the settings
// folder, it was allowed before, or the user says yes now (then it is remembered). A no holds
// for the rest of the run.
bool font_command_allowed(App& app, const std::string& command);
