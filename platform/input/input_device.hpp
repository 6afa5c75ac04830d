#pragma once
// Keyboard and mouse as the player reads them. A key is a key text: "" for none, one
// character, or NUL followed by the PC scan code of an extended key.
#include <cstdint>
#include <deque>
#include <string>

struct MouseState {
    int16_t row = 0;  // 1-based cells
    int16_t column = 0;
    int16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// BIOS keyboard flag bits (0040:0017).
constexpr uint8_t SHIFT_RIGHT = 1, SHIFT_LEFT = 2, SHIFT_CTRL = 4, SHIFT_ALT = 8;

class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Waits until input arrives or `seconds` pass; never spins. True when something arrived.
    virtual bool wait_input(double seconds) = 0;
    // From now on a wait also ends when `fd` is readable (-1: no such descriptor); what is on
    // it is left for its owner to read. woke_on() tells whether the last wait saw it readable.
    virtual void wake_on(int) {}
    virtual bool woke_on() const { return false; }
    // The next key text, or "" when none is waiting. Does not block.
    virtual std::string poll_key() = 0;
    // While on, keys are read as text typed into the line editor: where a terminal sends the
    // same bytes for a command key and for a character, the character.
    virtual void set_text_entry(bool) {}
    virtual uint8_t shift_flags() = 0;
    virtual bool mouse_present() = 0;
    virtual MouseState mouse() = 0;
    virtual void show_mouse(bool visible) = 0;
    // Keys can come: the input is a terminal someone types at.
    virtual bool interactive() const { return true; }
};

// Scripted keys and mouse for tests: poll_key hands out the queued keys in order.
class ScriptedInput final : public InputDevice {
public:
    std::deque<std::string> keys;
    MouseState mouse_state;
    std::deque<MouseState> mouse_readings;  // read one by one before mouse_state
    bool has_mouse = false;
    uint8_t shift = 0;
    int waits = 0;
    bool typed_at = true;
    bool wait_input(double) override { ++waits; return !keys.empty(); }
    bool interactive() const override { return typed_at; }
    std::string poll_key() override {
        if (keys.empty()) return "";
        std::string key = keys.front();
        keys.pop_front();
        return key;
    }
    uint8_t shift_flags() override { return shift; }
    bool mouse_present() override { return has_mouse; }
    MouseState mouse() override {
        if (mouse_readings.empty()) return mouse_state;
        const MouseState reading = mouse_readings.front();
        mouse_readings.pop_front();
        return reading;
    }
    void show_mouse(bool) override {}
};

class Joystick {
public:
    virtual ~Joystick() = default;
    // Buttons 1..4 held, as bits 0..3.
    virtual uint8_t buttons() = 0;
};

class ScriptedJoystick final : public Joystick {
public:
    uint8_t held = 0;
    std::deque<uint8_t> readings;  // read one by one before `held`
    uint8_t buttons() override {
        if (readings.empty()) return held;
        const uint8_t reading = readings.front();
        readings.pop_front();
        return reading;
    }
};
