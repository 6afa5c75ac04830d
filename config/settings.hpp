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
// Reads `name`, or with an empty name PATH + message 101 and then message 101 in the current
// directory, over the table. No file: nothing changes. A failed read throws TrapError.
void read_settings_file(SettingsTable& settings, const MessageTable& messages, const std::string& name);
// Replaces PATH + `name` with the table (CR LF lines, atomically). Throws TrapError.
void write_settings_file(const SettingsTable& settings, const MessageTable& messages, const std::string& name);
