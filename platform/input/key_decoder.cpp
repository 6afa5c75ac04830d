#include "platform/input/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"

namespace {

// A longer run without a final byte is not a sequence any terminal sends; it is dropped.
constexpr size_t MAX_SEQUENCE = 512;

enum Named : int {
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_INS, KEY_DEL,
    KEY_F1, KEY_F12 = KEY_F1 + 11,
    KEY_TAB, KEY_ENTER, KEY_BACKSPACE, KEY_ESC,
    KEY_NONE
};

struct NavCodes {
    uint8_t plain, ctrl, alt;
};
// PC BIOS codes of the cursor and editing keys, in Named order.
constexpr std::array<NavCodes, 10> NAV = {{
    {72, 141, 152}, {80, 145, 160}, {75, 115, 155}, {77, 116, 157}, {71, 119, 151},
    {79, 117, 159}, {73, 132, 153}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
}};

std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

std::string function_key(int n, uint8_t mods) {  // n = 1..12
    const bool shift = mods & MOD_SHIFT, ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT;
    const int plain = n <= 10 ? 58 + n : 122 + n;
    const int shifted = n <= 10 ? 83 + n : 124 + n;
    const int control = n <= 10 ? 93 + n : 126 + n;
    const int alted = n <= 10 ? 103 + n : 128 + n;
    // Two modifiers together give the keys terminals tend to keep for themselves: Ctrl-Shift
    // reaches the plain F-key, Alt-Shift the shifted one.
    if (ctrl && shift && !alt) return ext(plain);
    if (alt && shift && !ctrl) return ext(shifted);
    if (alt) return ext(alted);
    if (ctrl) return ext(control);
    if (shift) return ext(shifted);
    return ext(plain);
}

std::string named_key(int key, uint8_t mods) {
    const bool shift = mods & MOD_SHIFT, ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT;
    if (key >= KEY_UP && key <= KEY_DEL) {
        const NavCodes& c = NAV[static_cast<size_t>(key)];
        // The BIOS tests Alt before Ctrl, and Shift changes nothing on these keys.
        return ext(alt ? c.alt : ctrl ? c.ctrl : c.plain);
    }
    if (key >= KEY_F1 && key <= KEY_F12) return function_key(key - KEY_F1 + 1, mods);
    switch (key) {
        case KEY_TAB: return alt ? ext(165) : ctrl ? ext(148) : shift ? ext(15) : "\t";
        case KEY_ENTER: return alt ? ext(28) : ctrl ? "\n" : "\r";
        case KEY_BACKSPACE: return alt ? ext(14) : ctrl ? "\x7f" : "\b";
        case KEY_ESC: return alt ? ext(1) : "\x1b";
        default: return "";
    }
}

int alt_letter_code(char lower) {
    static constexpr std::string_view ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int FIRST[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        const size_t at = ROWS[r].find(lower);
        if (at != std::string_view::npos) return FIRST[r] + static_cast<int>(at);
    }
    return 0;
}

// The Alt codes of the digit and punctuation keys; a shifted symbol gives the code of its key,
// as the PC keyboard does (US layout).
int alt_symbol_code(char32_t c) {
    static constexpr std::string_view PLAIN = "1234567890-=[];'`\\,./";
    static constexpr std::string_view SHIFTED = "!@#$%^&*()_+{}:\"~|<>?";
    static constexpr std::array<uint8_t, 21> CODES = {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                                                      131, 26,  27,  39,  40,  41,  43,  51,  52,  53};
    if (c >= 0x80) return 0;
    const char ch = static_cast<char>(c);
    size_t at = PLAIN.find(ch);
    if (at == std::string_view::npos) at = SHIFTED.find(ch);
    return at == std::string_view::npos ? 0 : CODES[at];
}

// A typed character beyond ASCII as its UTF-8: any keyboard layout, a compose key, an input
// method's text or a paste. A C1 control or a surrogate is no character.
std::string text_key(char32_t c) {
    if (c < 0xA0 || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return "";
    std::string utf8;
    append_utf8(utf8, c);
    return utf8;
}

// A key named by its character, as the kitty protocol, modifyOtherKeys and ESC-prefixed bytes
// give it.
std::string char_key(char32_t c, uint8_t mods) {
    const bool ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT, shift = mods & MOD_SHIFT;
    switch (c) {
        case 13: return named_key(KEY_ENTER, mods);
        case 9: return named_key(KEY_TAB, mods);
        case 8:
        case 127: return named_key(KEY_BACKSPACE, mods);
        case 27: return named_key(KEY_ESC, mods);
        default: break;
    }
    if (c < 32) {  // a control character with Alt: Alt of its letter, as the BIOS gives Ctrl-Alt
        if (c == 0 || !alt) return c == 0 ? ext(3) : std::string(1, static_cast<char>(c));
        c += 96;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const char lower = static_cast<char>(c | 0x20);
        if (alt) return ext(alt_letter_code(lower));
        if (ctrl) return std::string(1, static_cast<char>(lower - 'a' + 1));
        return std::string(1, shift ? static_cast<char>(lower - 32) : static_cast<char>(c));
    }
    if (c == ' ') return " ";
    if (alt) {
        const int code = alt_symbol_code(c);
        return code ? ext(code) : "";
    }
    if (ctrl) {
        switch (c) {
            case '[': return "\x1b";
            case '\\': return "\x1c";
            case ']': return "\x1d";
            case '6':
            case '^': return "\x1e";
            case '-':
            case '_': return "\x1f";
            case '2':
            case '@': return ext(3);
            default: return "";
        }
    }
    if (c < 0x7F) return std::string(1, static_cast<char>(c));
    return text_key(c);
}

// The keypad and editing keys the kitty protocol numbers in the private-use area.
std::string kitty_functional_key(char32_t c, uint8_t mods) {
    if (c >= 57399 && c <= 57408) return char_key(U'0' + (c - 57399), mods);
    switch (c) {
        case 57409: return char_key('.', mods);
        case 57410: return char_key('/', mods);
        case 57411: return char_key('*', mods);
        case 57412: return char_key('-', mods);
        case 57413: return char_key('+', mods);
        case 57414: return named_key(KEY_ENTER, mods);
        case 57415: return char_key('=', mods);
        case 57417: return named_key(KEY_LEFT, mods);
        case 57418: return named_key(KEY_RIGHT, mods);
        case 57419: return named_key(KEY_UP, mods);
        case 57420: return named_key(KEY_DOWN, mods);
        case 57421: return named_key(KEY_PGUP, mods);
        case 57422: return named_key(KEY_PGDN, mods);
        case 57423: return named_key(KEY_HOME, mods);
        case 57424: return named_key(KEY_END, mods);
        case 57425: return named_key(KEY_INS, mods);
        case 57426: return named_key(KEY_DEL, mods);
        default: return "";
    }
}

// The keys of `CSI n ~`. `implied` gets the modifiers a number carries by itself: the Linux
// console and X send Shift-F1..Shift-F8 as F13..F20, rxvt Shift-F3..Shift-F10 (its Shift-F1
// and Shift-F2 are F11 and F12 themselves).
int tilde_key(int n, uint8_t& implied, TerminalKind terminal) {
    implied = 0;
    switch (n) {
        case 1: case 7: return KEY_HOME;
        case 2: return KEY_INS;
        case 3: return KEY_DEL;
        case 4: case 8: return KEY_END;
        case 5: return KEY_PGUP;
        case 6: return KEY_PGDN;
        case 11: case 12: case 13: case 14: case 15: return KEY_F1 + (n - 11);
        case 17: case 18: case 19: case 20: case 21: return KEY_F1 + 5 + (n - 17);
        case 23: return KEY_F1 + 10;
        case 24: return KEY_F1 + 11;
        default: break;
    }
    static constexpr std::array<int, 8> SHIFTED = {25, 26, 28, 29, 31, 32, 33, 34};
    const auto it = std::find(SHIFTED.begin(), SHIFTED.end(), n);
    if (it == SHIFTED.end()) return KEY_NONE;
    implied = MOD_SHIFT;
    const int first = terminal == TERMINAL_RXVT ? KEY_F1 + 2 : KEY_F1;
    return first + static_cast<int>(it - SHIFTED.begin());
}

// st outside keypad-transmit mode sends editing keys as the editing commands they stand for.
int st_editing_key(std::string_view body, char final, uint8_t& mods) {
    struct StKey {
        std::string_view body;
        char final;
        int key;
        uint8_t mods;
    };
    static constexpr StKey KEYS[] = {
        {"", 'P', KEY_DEL, 0},          {"2", 'K', KEY_DEL, MOD_SHIFT}, {"", 'M', KEY_DEL, MOD_CTRL},
        {"4", 'h', KEY_INS, 0},         {"4", 'l', KEY_INS, MOD_SHIFT}, {"", 'L', KEY_INS, MOD_CTRL},
        {"", 'J', KEY_END, MOD_CTRL},   {"", 'K', KEY_END, MOD_SHIFT},  {"2", 'J', KEY_HOME, MOD_SHIFT},
    };
    for (const StKey& k : KEYS) {
        if (k.body == body && k.final == final) {
            mods = k.mods;
            return k.key;
        }
    }
    return KEY_NONE;
}

int letter_key(char final) {
    switch (final) {
        case 'A': return KEY_UP;
        case 'B': return KEY_DOWN;
        case 'C': return KEY_RIGHT;
        case 'D': return KEY_LEFT;
        case 'H': return KEY_HOME;
        case 'F': return KEY_END;
        case 'P': return KEY_F1;
        case 'Q': return KEY_F1 + 1;
        case 'R': return KEY_F1 + 2;
        case 'S': return KEY_F1 + 3;
        default: return KEY_NONE;
    }
}

// Parameters of a sequence: numbers separated by ";", each with ":" sub-parameters; -1 = omitted.
std::vector<std::vector<int>> parse_params(std::string_view text) {
    std::vector<std::vector<int>> params(1, std::vector<int>(1, -1));
    for (char ch : text) {
        if (ch == ';') {
            params.emplace_back(1, -1);
        } else if (ch == ':') {
            params.back().push_back(-1);
        } else if (ch >= '0' && ch <= '9') {
            int& v = params.back().back();
            v = std::min(v < 0 ? 0 : v, 100000000) * 10 + (ch - '0');
        }
    }
    return params;
}

int param(const std::vector<std::vector<int>>& p, size_t i, size_t sub = 0) {
    return i < p.size() && sub < p[i].size() ? p[i][sub] : -1;
}

uint8_t modifiers_of(int value) { return value > 1 ? static_cast<uint8_t>((value - 1) & 7) : 0; }

void emit(KeyDecoder& d, std::string key, uint8_t mods) {
    if (key.empty()) return;  // a key the PC has no code for is dropped, never passed on as bytes
    d.key_modifiers = mods;
    std::string typed = key;
    d.keys.push_back(DecodedKey{std::move(key), std::move(typed)});
}

// A key that is `command` as a command and `typed` in the line editor.
void emit_two_ways(KeyDecoder& d, std::string command, std::string typed, uint8_t mods) {
    if (command.empty() && typed.empty()) return;
    d.key_modifiers = mods;
    d.keys.push_back(DecodedKey{std::move(command), std::move(typed)});
}

// xterm's default Meta sets the eighth bit of the letter, which a multiplexer passes on as the
// character U+00C1..U+00DA or U+00E1..U+00FA: Alt of the letter, when it comes alone.
int eight_bit_meta_letter(char32_t cp) {
    if ((cp >= 0xE1 && cp <= 0xFA) || (cp >= 0xC1 && cp <= 0xDA)) return static_cast<int>(cp - 0x80) | 0x20;
    return 0;
}

void emit_named(KeyDecoder& d, int key, uint8_t mods) { emit(d, named_key(key, mods), mods); }

void mouse_event(KeyDecoder& d, int b, int column, int row, bool sgr_release) {
    if (b & (64 | 128)) return;  // wheel and extra buttons
    d.mouse_seen = true;
    d.mouse.column = static_cast<int16_t>(std::clamp(column, 1, 999));
    d.mouse.row = static_cast<int16_t>(std::clamp(row, 1, 999));
    static constexpr int16_t BIT[] = {1, 4, 2, 0};  // left, middle, right, none
    const int button = b & 3;
    const int16_t bit = BIT[button];
    const int16_t held = d.mouse.buttons;
    if (b & 32) {  // motion: only "no button" tells anything about the buttons
        if (button == 3) d.mouse.buttons = 0;
    } else if (sgr_release) {
        d.mouse.buttons = static_cast<int16_t>(d.mouse.buttons & ~bit);
    } else if (button == 3) {  // the old encoding's release names no button
        d.mouse.buttons = 0;
    } else {
        d.mouse.buttons = static_cast<int16_t>(d.mouse.buttons | bit);
        d.unseen_presses = static_cast<int16_t>(d.unseen_presses | bit);
        d.press_row = d.mouse.row;
        d.press_column = d.mouse.column;
    }
    // A press let go before any reading saw it is kept as a click of its own.
    const auto released = static_cast<int16_t>(held & ~d.mouse.buttons & d.unseen_presses);
    if (released) {
        constexpr size_t MAX_WAITING_CLICKS = 64;
        if (d.clicks.size() < MAX_WAITING_CLICKS) d.clicks.push_back(MouseState{d.press_row, d.press_column, released});
        d.unseen_presses = static_cast<int16_t>(d.unseen_presses & ~released);
    }
}

// What a sequence turned out to be: a key (or one the PC has no code for), or a report the
// terminal sent of its own (an answer, the mouse).
enum Sequence { SEQUENCE_KEY, SEQUENCE_REPORT };

Sequence csi_sequence(KeyDecoder& d, std::string_view body, char final, uint8_t held) {
    // body: parameter and intermediate bytes between "CSI" and the final byte.
    if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '=' || body[0] == '<')) {
        if (body[0] == '?' && final == 'u') d.kitty_keyboard = true;  // answer to the flags query
        return SEQUENCE_REPORT;  // other answers from the terminal
    }
    if (final == 'n') return SEQUENCE_REPORT;  // device status
    if (body.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos) return SEQUENCE_KEY;
    if (d.terminal == TERMINAL_ST) {
        uint8_t mods = 0;
        const int key = st_editing_key(body, final, mods);
        if (key != KEY_NONE) {
            emit_named(d, key, static_cast<uint8_t>(mods | held));
            return SEQUENCE_KEY;
        }
    }
    const auto p = parse_params(body);
    const int mod_value = param(p, 1);
    const uint8_t mods = modifiers_of(mod_value);
    const uint8_t apply = mod_value < 0 ? held : mods;
    switch (final) {
        case '~':
        case '^':
        case '$':
        case '@': {
            const int n = param(p, 0);
            if (n == 27 && final == '~') {  // xterm modifyOtherKeys: CSI 27 ; mods ; code ~
                const int code = param(p, 2);
                const uint8_t m = modifiers_of(param(p, 1));
                if (code > 0) emit(d, code >= 57344 ? kitty_functional_key(code, m) : char_key(code, m), m);
                return SEQUENCE_KEY;
            }
            uint8_t implied = 0;
            const int key = tilde_key(n, implied, d.terminal);
            if (key == KEY_NONE) return SEQUENCE_KEY;
            uint8_t m = static_cast<uint8_t>(apply | implied);
            if (final == '^') m |= MOD_CTRL;  // rxvt marks Ctrl and Shift by the final byte
            if (final == '$') m |= MOD_SHIFT;
            if (final == '@') m |= MOD_CTRL | MOD_SHIFT;
            emit_named(d, key, m);
            return SEQUENCE_KEY;
        }
        case 'u': {  // kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
            const int code = param(p, 0);
            if (param(p, 1, 1) == 3 || code <= 0) return SEQUENCE_KEY;  // a key let go
            emit(d, code >= 57344 ? kitty_functional_key(code, mods) : char_key(code, mods), mods);
            return SEQUENCE_KEY;
        }
        case 'Z': emit(d, ext(15), mods); return SEQUENCE_KEY;
        case 'a':
        case 'b':
        case 'c':
        case 'd': {
            // rxvt's Shifted arrows. It sends Ctrl-Shift-Up and -Down the same way, and those are
            // what a user presses where the desktop keeps Ctrl-Up and Ctrl-Down.
            static constexpr int ARROWS[] = {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT};
            uint8_t m = static_cast<uint8_t>(MOD_SHIFT | held);
            if (d.terminal == TERMINAL_RXVT && (final == 'a' || final == 'b')) m |= MOD_CTRL;
            emit_named(d, ARROWS[final - 'a'], m);
            return SEQUENCE_KEY;
        }
        default: break;
    }
    const int key = letter_key(final);
    if (key != KEY_NONE) emit_named(d, key, apply);
    return SEQUENCE_KEY;
}

void ss3_sequence(KeyDecoder& d, std::string_view body, char final, uint8_t held) {
    const auto p = parse_params(body);
    // Older terminals put the modifier alone (ESC O 5 A) or after a 1 (ESC O 1 ; 5 A).
    const int mod_value = p.size() > 1 ? param(p, 1) : param(p, 0);
    const uint8_t apply = mod_value < 0 ? held : modifiers_of(mod_value);
    const auto ctrl_held = static_cast<uint8_t>(MOD_CTRL | held);
    switch (final) {
        case 'a': emit_named(d, KEY_UP, ctrl_held); return;  // rxvt's Ctrl-arrows
        case 'b': emit_named(d, KEY_DOWN, ctrl_held); return;
        case 'c': emit_named(d, KEY_RIGHT, ctrl_held); return;
        case 'd': emit_named(d, KEY_LEFT, ctrl_held); return;
        case 'M': emit_named(d, KEY_ENTER, apply); return;
        case 'X': emit(d, "=", 0); return;
        default: break;
    }
    if (d.terminal == TERMINAL_ST && (final == 'x' || final == 'r' || final == 't' || final == 'v')) {
        // In st's application keypad these come from the keypad's arrows; its digits stay digits.
        emit_named(d, final == 'x' ? KEY_UP : final == 'r' ? KEY_DOWN : final == 't' ? KEY_LEFT : KEY_RIGHT, apply);
        return;
    }
    if (final >= 'j' && final <= 'y') {  // application keypad
        static constexpr std::string_view PAD = "*+,-./0123456789";
        emit(d, std::string(1, PAD[static_cast<size_t>(final - 'j')]), 0);
        return;
    }
    const int key = letter_key(final);
    if (key != KEY_NONE) emit_named(d, key, apply);
}

size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr size_t INCOMPLETE = 0;

// A UTF-8 character at s[i]: its length, INCOMPLETE when cut off, and the code point (0 when
// the bytes are not UTF-8; then `length` bytes are dropped).
size_t utf8_char(std::string_view s, size_t i, char32_t& cp) {
    const auto lead = static_cast<uint8_t>(s[i]);
    const size_t len = utf8_length(lead);
    cp = 0;
    if (len == 0) return 1;
    cp = lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return INCOMPLETE;
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            cp = 0;
            return k;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

// Decodes one sequence starting with ESC at s[i] (plus `extra` modifiers from a preceding
// ESC). Returns the bytes used, or INCOMPLETE when the sequence may go on in the next read;
// `report` tells a report of the terminal's own from a key.
size_t escape_sequence(KeyDecoder& d, std::string_view s, size_t i, uint8_t held, uint8_t extra, bool& report) {
    report = false;
    const size_t n = s.size();
    if (i + 1 >= n) return INCOMPLETE;
    const char kind = s[i + 1];
    const uint8_t mods_held = static_cast<uint8_t>(held | extra);
    if (kind == '[') {
        if (i + 2 >= n) return INCOMPLETE;
        const char first = s[i + 2];
        if (first == '[') {  // Linux console F1..F5: ESC [ [ A..E
            if (i + 3 >= n) return INCOMPLETE;
            const char f = s[i + 3];
            if (f >= 'A' && f <= 'E') emit_named(d, KEY_F1 + (f - 'A'), mods_held);
            return 4;
        }
        // The old mouse encoding: three bytes follow, each offset by 32. st, which reports the
        // mouse in the SGR form, sends CSI M for Ctrl-Delete.
        if (first == 'M' && d.terminal != TERMINAL_ST) {
            if (i + 5 >= n) return INCOMPLETE;
            mouse_event(d, static_cast<uint8_t>(s[i + 3]) - 32, static_cast<uint8_t>(s[i + 4]) - 32,
                        static_cast<uint8_t>(s[i + 5]) - 32, false);
            report = true;
            return 6;
        }
        size_t j = i + 2;
        while (j < n) {
            const auto b = static_cast<uint8_t>(s[j]);
            if (b >= 0x40 && b <= 0x7E) break;
            if (b == '$' && j > i + 2 && s[i + 2] >= '0' && s[i + 2] <= '9') break;  // rxvt's Shift keys
            if (b < 0x20 || b > 0x3F) {
                // Not a sequence after all: ESC [ before an ordinary byte is Alt-[; a broken
                // sequence is dropped up to the byte that broke it.
                if (j == i + 2) {
                    emit(d, char_key('[', static_cast<uint8_t>(MOD_ALT | extra)), MOD_ALT);
                    return 2;
                }
                return j - i;
            }
            if (j - i > MAX_SEQUENCE) return j - i;
            ++j;
        }
        if (j >= n) return INCOMPLETE;
        const std::string_view body = s.substr(i + 2, j - (i + 2));
        if (!body.empty() && body[0] == '<' && (s[j] == 'M' || s[j] == 'm')) {
            const auto p = parse_params(body.substr(1));
            if (p.size() == 3 && param(p, 0) >= 0) mouse_event(d, param(p, 0), param(p, 1), param(p, 2), s[j] == 'm');
            report = true;
        } else {
            report = csi_sequence(d, body, s[j], mods_held) == SEQUENCE_REPORT;
        }
        return j + 1 - i;
    }
    if (kind == 'O') {
        size_t j = i + 2;
        while (j < n && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        if (j >= n) return INCOMPLETE;
        const auto b = static_cast<uint8_t>(s[j]);
        if (b >= 0x40 && b <= 0x7E) {
            ss3_sequence(d, s.substr(i + 2, j - (i + 2)), s[j], mods_held);
            return j + 1 - i;
        }
        if (j == i + 2) {
            emit(d, char_key('O', static_cast<uint8_t>(MOD_ALT | extra)), MOD_ALT);
            return 2;
        }
        return j - i;
    }
    if (kind == '\x1b') {
        // ESC ESC [ ... is a sequence with Alt (rxvt, PuTTY); any other ESC ESC is two Escs. Before
        // a report it is an Esc that a multiplexer held back until the next bytes came.
        if (extra == 0 && i + 2 < n && (s[i + 2] == '[' || s[i + 2] == 'O')) {
            const size_t used = escape_sequence(d, s, i + 1, held, MOD_ALT, report);
            if (used == INCOMPLETE) return INCOMPLETE;
            if (report) emit_named(d, KEY_ESC, 0);  // a report gives no key of its own
            report = false;
            return used + 1;
        }
        emit_named(d, KEY_ESC, 0);
        return 1;
    }
    // ESC and a key in one read: Alt of that key.
    const auto b = static_cast<uint8_t>(kind);
    if (b >= 0x80) {
        char32_t cp = 0;
        const size_t len = utf8_char(s, i + 1, cp);
        return len == INCOMPLETE ? INCOMPLETE : 1 + len;  // the PC has no Alt for these
    }
    emit(d, char_key(b, static_cast<uint8_t>(MOD_ALT | extra)), MOD_ALT);
    return 2;
}

// Decodes the item at s[i]; returns the bytes used or INCOMPLETE.
size_t decode_one(KeyDecoder& d, std::string_view s, size_t i, uint8_t held) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1B) {
        bool report = false;
        return escape_sequence(d, s, i, held, 0, report);
    }
    if (b >= 0x80) {
        char32_t cp = 0;
        const size_t len = utf8_char(s, i, cp);
        if (len == INCOMPLETE) return INCOMPLETE;
        const int letter = i == 0 && len == s.size() ? eight_bit_meta_letter(cp) : 0;
        if (letter)
            emit_two_ways(d, ext(alt_letter_code(static_cast<char>(letter))), text_key(cp), MOD_ALT);
        else if (cp)
            emit(d, text_key(cp), 0);
        return len;
    }
    switch (b) {
        case 0x00: emit(d, ext(3), 0); break;
        case 0x7F: emit_named(d, KEY_BACKSPACE, held & MOD_CTRL); break;
        case 0x08: emit(d, "\b", 0); break;
        case 0x0D: emit_named(d, KEY_ENTER, held & MOD_CTRL); break;
        case 0x09: emit_named(d, KEY_TAB, held & MOD_SHIFT); break;
        // Ctrl-J, Ctrl-Enter in some terminals, and keypad Enter in Alacritty and in tmux outside
        // keypad-transmit mode: only the line editor has a use for Ctrl-Enter.
        case 0x0A: emit_two_ways(d, "\r", "\n", 0); break;
        default: emit(d, std::string(1, static_cast<char>(b)), 0); break;
    }
    return 1;
}

void settle_pending(KeyDecoder& d) {
    std::string_view rest = d.pending;
    if (rest.size() >= 2 && rest[0] == '\x1b' && rest[1] == '\x1b') rest.remove_prefix(1);
    if (rest == "\x1b") emit_named(d, KEY_ESC, 0);
    else if (rest == "\x1b[") emit(d, ext(26), MOD_ALT);
    else if (rest == "\x1b]") emit(d, ext(27), MOD_ALT);
    else if (rest == "\x1bO") emit(d, ext(24), MOD_ALT);
    // Anything else cut off is the broken start of a sequence or character: dropped.
    d.pending.clear();
}

}  // namespace

void key_decoder_feed(KeyDecoder& decoder, std::string_view bytes, double now, uint8_t held_modifiers) {
    key_decoder_flush(decoder, now);
    if (bytes.empty()) return;
    std::string buffer = std::move(decoder.pending);
    decoder.pending.clear();
    buffer.append(bytes);
    const std::string_view s = buffer;
    size_t i = 0;
    while (i < s.size()) {
        const size_t used = decode_one(decoder, s, i, held_modifiers);
        if (used == INCOMPLETE) {
            decoder.pending.assign(s.substr(i));
            decoder.pending_since = now;
            if (decoder.pending.size() > MAX_SEQUENCE) decoder.pending.clear();
            return;
        }
        i += used;
    }
}

void key_decoder_flush(KeyDecoder& decoder, double now) {
    if (!decoder.pending.empty() && now - decoder.pending_since >= ESCAPE_WAIT_SECONDS) settle_pending(decoder);
}

double key_decoder_deadline(const KeyDecoder& decoder) {
    return decoder.pending.empty() ? -1 : decoder.pending_since + ESCAPE_WAIT_SECONDS;
}

std::string key_decoder_take(KeyDecoder& decoder, bool text_entry) {
    while (!decoder.keys.empty()) {
        DecodedKey key = std::move(decoder.keys.front());
        decoder.keys.pop_front();
        std::string& text = text_entry ? key.typed : key.command;
        if (!text.empty()) return std::move(text);
    }
    return "";
}

MouseState key_decoder_mouse(KeyDecoder& decoder) {
    MouseState state = decoder.mouse;
    if (decoder.owed_release) {
        state.buttons = static_cast<int16_t>(state.buttons & ~decoder.owed_release);
        decoder.owed_release = 0;
    } else if (!decoder.clicks.empty()) {
        const MouseState click = decoder.clicks.front();
        decoder.clicks.pop_front();
        state.row = click.row;
        state.column = click.column;
        state.buttons = static_cast<int16_t>(state.buttons | click.buttons);
        decoder.owed_release = click.buttons;
    }
    // What this reading shows held has been seen: its release makes no click of its own.
    decoder.unseen_presses = static_cast<int16_t>(decoder.unseen_presses & ~state.buttons);
    return state;
}

bool key_decoder_clicks_waiting(const KeyDecoder& decoder) {
    return !decoder.clicks.empty() || decoder.owed_release != 0;
}

uint8_t bios_shift_flags(uint8_t modifiers) {
    uint8_t flags = 0;
    if (modifiers & MOD_SHIFT) flags |= SHIFT_LEFT;
    if (modifiers & MOD_CTRL) flags |= SHIFT_CTRL;
    if (modifiers & MOD_ALT) flags |= SHIFT_ALT;
    return flags;
}
