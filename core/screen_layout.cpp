#include "core/screen_layout.hpp"

const std::string BLANK_LINE(80, ' ');
const std::string RULE_LINE(80, static_cast<char>(205));
