#pragma once
#include <string>

#include "core/big_font.hpp"

// Empty name: the built-in font. Throws TrapError on a missing, short or over-large file.
void load_big_font(BigFont& font, const std::string& name);
// Empty name: "TUNEDEK.FNT". Replaces the file atomically, in UTF-8.
void save_big_font(const BigFont& font, const std::string& name);
