#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int16_t MESSAGE_FILE_MAX_LINES = 110;
constexpr int16_t BUILT_IN_MESSAGES = 107;

struct MessageTable {
    std::array<std::string, MESSAGE_FILE_MAX_LINES + 1> loaded;
    int16_t lines_read = 0;
    bool use_loaded = false;
};

const std::string& message_text(const MessageTable& table, int16_t number);
const std::string& built_in_message(int16_t number);
// Reads the message file (code page 437; UTF-8 accepted) and switches to it.
// Throws TrapError when the file cannot be read; the table is unchanged then.
void load_message_file(MessageTable& table, const std::string& file_name = "tunedek.msg");
void use_built_in_messages(MessageTable& table);
// Slot n (0-based) of a fixed-width message: characters n*width+1 .. n*width+width.
std::string message_slot(const MessageTable& table, int16_t number, int width, int slot);
