#pragma once
// The About page (mode 10): the program's name large, who made it, the version, and a few
// words on what it is.
#include <string_view>

struct App;

// Draws the page once, when the mode has just become current.
void about_screen(App& app, std::string_view version);
