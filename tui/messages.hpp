#pragma once
#include <cstdint>
#include <string>

#include "core/message_table.hpp"

const std::string& message_text(const MessageTable& table, int16_t number);
const std::string& built_in_message(int16_t number);
// Reads the message file (UTF-8; the bytes of code page 437 accepted) and switches to it.
// Throws TrapError when the file cannot be read; the table is unchanged then.
void load_message_file(MessageTable& table, const std::string& file_name = "tunedek.msg");
void use_built_in_messages(MessageTable& table);
// Slot n (0-based) of a fixed-width message: characters n*width+1 .. n*width+width.
std::string message_slot(const MessageTable& table, int16_t number, int width, int slot);
