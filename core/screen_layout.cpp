#include "core/screen_layout.hpp"
#include "platform/system/cp437.hpp"

const std::string BLANK_LINE(80, ' ');
const std::string RULE_LINE = cp437_glyph(205, 80);
