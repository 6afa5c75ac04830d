#pragma once
// Reading the keyboard, the mouse and the joystick buttons in the forms the rest of the
// program works with: key texts, text cells with a button bit set, and button combinations.
// The waiting calls keep the status panel moving and never spin.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/input_device.hpp"

struct App;

// PC keyboard scan codes of the extended keys (the second character of their key text).
constexpr int SCAN_SHIFT_TAB = 15, SCAN_ALT_E = 18, SCAN_ALT_T = 20, SCAN_ALT_U = 22, SCAN_ALT_I = 23,
              SCAN_ALT_LEFT_BRACKET = 26, SCAN_ALT_RIGHT_BRACKET = 27, SCAN_ALT_S = 31, SCAN_ALT_D = 32,
              SCAN_ALT_F = 33, SCAN_ALT_L = 38, SCAN_ALT_X = 45, SCAN_ALT_C = 46, SCAN_ALT_V = 47, SCAN_ALT_B = 48,
              SCAN_ALT_M = 50, SCAN_F1 = 59, SCAN_F10 = 68, SCAN_CTRL_F10 = 103, SCAN_ALT_F10 = 113, SCAN_HOME = 71, SCAN_UP = 72, SCAN_PAGE_UP = 73,
              SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PAGE_DOWN = 81, SCAN_INSERT = 82,
              SCAN_DELETE = 83, SCAN_SHIFT_F5 = 88, SCAN_SHIFT_F7 = 90, SCAN_CTRL_LEFT = 115, SCAN_CTRL_RIGHT = 116,
              SCAN_CTRL_END = 117, SCAN_CTRL_PAGE_DOWN = 118, SCAN_CTRL_HOME = 119, SCAN_ALT_4 = 123, SCAN_ALT_9 = 128,
              SCAN_CTRL_PAGE_UP = 132, SCAN_F11 = 133, SCAN_F12 = 134, SCAN_ALT_UP = 152, SCAN_ALT_LEFT = 155,
              SCAN_ALT_RIGHT = 157, SCAN_ALT_DOWN = 160;

// The key text of an extended key.
inline std::string extended_key(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Joystick buttons as the game port numbers them.
constexpr uint8_t JOY_A1 = 1, JOY_B1 = 2, JOY_A2 = 4, JOY_B2 = 8;
// Mouse buttons.
constexpr int16_t MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4;

// The next key text: "" when none is waiting, one character, or NUL and the scan code of an
// extended key. Never waits.
std::string poll_key(App& app);
// One character; waits for a key. An extended key comes as two results, NUL first.
char wait_key(App& app);
// Waits for a key whose upper-cased character is in the upper-cased `keys`, and returns that
// character upper-cased. Extended keys are skipped whole (unless `keys` holds NUL, which then
// is returned and leaves the scan code for the next wait_key).
char wait_for_key_in(App& app, std::string_view keys);
// The BIOS keyboard flag byte: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4 Scroll Lock.
uint8_t keyboard_shift_flags(App& app);

// Resets the mouse and tells whether one answers (start-up, and key V after the height changed).
bool mouse_reset(App& app);
// Show and hide the pointer; nothing without a mouse.
void mouse_show(App& app);
void mouse_hide(App& app);
// Row and column in text cells (from 1) and the buttons held (bit 0 left, 1 right, 2 middle);
// all 0 without a mouse.
MouseState mouse_status(App& app);
// Waits until no mouse button is held, keeping the panel moving.
void wait_mouse_release(App& app);

// The buttons held together, collected until all are released: 0 at once when none is held.
// Pressing A1, adding A2, then releasing both gives 5.
uint8_t read_joystick_buttons(App& app);
