#pragma once
#include <cstdint>
#include <string>

struct ScreenLayout {
    int16_t screen_lines = 25;
    int16_t work_top = 4;
    int16_t work_rows = 17;
    int16_t panel_row = 21;
};

extern const std::string BLANK_LINE;  // 80 blanks
extern const std::string RULE_LINE;   // 80 characters 205
