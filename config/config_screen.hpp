#pragma once
// The configuration screen (mode 9): the thirteen numeric settings and the joystick string
// with their descriptions and ranges, a cursor row stepped with the cursor keys, the values
// stepped with Left and Right, and the joystick string edited in place.
#include <cstdint>
#include <string>

struct App;
struct Setting;

// The key code a mouse click sends to pick a row without changing its value.
constexpr int CONFIG_KEY_SELECT = 1;

// The static text: title, headings, keys, descriptions and the help line; then the values.
void draw_configuration_screen(App& app);
// Brings each value back into its range (below the minimum wraps to the maximum, above the
// maximum to the minimum) and draws the thirteen values, the selected one highlighted.
void draw_configuration_values(App& app);
// The view of mode 9, on every pass: the joystick editor while its row is selected, the whole
// screen when the mode was just entered, the values after a key.
void refresh_configuration_screen(App& app);
// An extended key typed in mode 9: Up, Down, Home, End move the cursor (wrapping), Left and
// Right step the value, CONFIG_KEY_SELECT only redraws.
void configuration_key(App& app, int scan_code);
// A click on the screen's row `row` (1..14) selects it.
void select_configuration_row(App& app, int row);

// The description as the screen shows it: the text, five blanks, "<>" and the range.
std::string configuration_description(const Setting& setting);
