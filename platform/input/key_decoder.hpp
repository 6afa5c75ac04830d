#pragma once
// Turns the bytes a terminal sends into PC key texts ("" none, one character in UTF-8, or
// NUL + PC scan code) and mouse state. Pure: bytes go in with the time they were read, so a
// lone ESC can be told from the start of a sequence without any clock of its own.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/input/input_device.hpp"
#include "platform/system/terminal_kind.hpp"

// A sequence cut off at the end of a read waits this long for the rest before it counts as a
// key of its own (Esc, Alt-[, Alt-], Alt-O).
constexpr double ESCAPE_WAIT_SECONDS = 0.040;

// Modifier bits as the xterm and kitty sequences number them (parameter value - 1).
constexpr uint8_t MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

// A decoded key: its key text as a command, and as text typed into the line editor. The two
// differ only for bytes that terminals send for two keys: a line feed (Enter, or Ctrl-Enter in
// the editor) and a letter with its eighth bit set that arrives alone (xterm's eight-bit Meta:
// Alt with the letter, or the accented letter typed).
struct DecodedKey {
    std::string command;
    std::string typed;
};

struct KeyDecoder {
    // Where terminals send the same bytes for different keys, the terminal decides.
    TerminalKind terminal = TERMINAL_XTERM;
    std::deque<DecodedKey> keys;  // decoded keys, oldest first
    std::string pending;           // bytes of a sequence not yet complete
    double pending_since = 0;

    MouseState mouse;  // last position and the buttons held now
    // Presses released before any reading saw them held, oldest first, each at the cell where
    // it was pressed: however many arrive in one read, every one is reported.
    std::deque<MouseState> clicks;
    int16_t unseen_presses = 0;  // buttons held now that no reading has reported held yet
    int16_t press_row = 0, press_column = 0;
    int16_t owed_release = 0;  // the click reported last must read as released once
    bool mouse_seen = false;

    bool kitty_keyboard = false;  // the terminal answered the kitty keyboard query
    uint8_t key_modifiers = 0;    // MOD_* of the last key that carried modifiers; 0 after a plain one
};

// Decodes `bytes` read at `now`. `held_modifiers` (MOD_*) are those the caller knows to be
// held from elsewhere (the Linux console's shift state); they apply to cursor, editing and
// function keys whose sequence carries no modifiers of its own.
void key_decoder_feed(KeyDecoder& decoder, std::string_view bytes, double now, uint8_t held_modifiers = 0);
// Settles a sequence left unfinished at the end of a read once ESCAPE_WAIT_SECONDS have passed.
void key_decoder_flush(KeyDecoder& decoder, double now);
// When the unfinished sequence is due to be settled; a negative value when nothing waits.
double key_decoder_deadline(const KeyDecoder& decoder);
// The next decoded key text, "" when none: as text typed when `text_entry`, else as a command.
std::string key_decoder_take(KeyDecoder& decoder, bool text_entry = false);
// The mouse as the player reads it: a button pressed and released between two readings still
// shows as held once, at the cell where it was pressed, and then as released, so that no quick
// click is lost, however many came in one read.
MouseState key_decoder_mouse(KeyDecoder& decoder);
// Clicks are waiting to be read.
bool key_decoder_clicks_waiting(const KeyDecoder& decoder);
// BIOS shift-flag bits (SHIFT_LEFT, SHIFT_CTRL, SHIFT_ALT) for MOD_* bits.
uint8_t bios_shift_flags(uint8_t modifiers);
