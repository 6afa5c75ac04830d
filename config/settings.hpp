#pragma once
#include <cstdint>
#include <string>

#include "core/settings_table.hpp"

struct MessageTable;

// The editor default and the settings file name are the built-in messages 100 and 101, fixed
// at start-up before any message file is loaded; `messages` is not consulted for them.

// The thirteen numeric settings from their built-in table; JOY its default, TXTED message 100,
// PATH `data_path`.
void load_default_settings(SettingsTable& settings, const MessageTable& messages, const std::string& data_path);
// Reads `name`, or with an empty name message 101 in the settings folder and else in PATH, over
// the table, remembering which file it was. No file: nothing changes. A failed read throws
// TrapError.
void read_settings_file(SettingsTable& settings, const MessageTable& messages, const std::string& name);
// Replaces the settings file last read when `name` is its name, else `name` in the settings
// folder (PATH when there is none), with the table (CR LF lines, atomically). Throws TrapError.
void write_settings_file(const SettingsTable& settings, const MessageTable& messages, const std::string& name);
// Where the settings file `name` (tunedek.msg, tunedek.fnt) is: in the settings folder, else
// in PATH as older versions kept it; the settings folder's when neither has it. A name with a
// folder is taken as it is.
std::string settings_file_path(const SettingsTable& settings, const std::string& name);
