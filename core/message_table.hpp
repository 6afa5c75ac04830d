#pragma once
// Every user-interface text by number: the built-in ones, or those of a message file.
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

