#include "platform/input/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

std::vector<std::string> take_all(KeyDecoder& d) {
    std::vector<std::string> keys;
    for (std::string k = key_decoder_take(d); !k.empty(); k = key_decoder_take(d)) keys.push_back(k);
    return keys;
}

std::vector<std::string> take_typed(KeyDecoder& d) {
    std::vector<std::string> keys;
    for (std::string k = key_decoder_take(d, true); !k.empty(); k = key_decoder_take(d, true)) keys.push_back(k);
    return keys;
}

// Feeds one read and lets enough time pass for anything left unfinished to settle.
std::vector<std::string> decode(std::string_view bytes, uint8_t held = 0) {
    KeyDecoder d;
    key_decoder_feed(d, bytes, 10.0, held);
    key_decoder_flush(d, 11.0);
    return take_all(d);
}

// The same, read as text typed into the line editor.
std::vector<std::string> decode_typed(std::string_view bytes) {
    KeyDecoder d;
    key_decoder_feed(d, bytes, 10.0);
    key_decoder_flush(d, 11.0);
    return take_typed(d);
}

std::string show(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) {
        out += "[";
        for (unsigned char c : k) out += c < 32 || c > 126 ? "\\" + std::to_string(c) : std::string(1, char(c));
        out += "]";
    }
    return out;
}

}  // namespace

TEST(KeyDecoder, SequencesGiveThePcKeys) {
    const std::pair<std::string, std::string> cases[] = {
        // cursor and editing keys, xterm and SS3 forms
        {"\x1b[A", ext(72)}, {"\x1b[B", ext(80)}, {"\x1b[C", ext(77)}, {"\x1b[D", ext(75)},
        {"\x1bOA", ext(72)}, {"\x1bOD", ext(75)}, {"\x1b[H", ext(71)}, {"\x1b[F", ext(79)},
        {"\x1bOH", ext(71)}, {"\x1bOF", ext(79)}, {"\x1b[5~", ext(73)}, {"\x1b[6~", ext(81)},
        {"\x1b[2~", ext(82)}, {"\x1b[3~", ext(83)},
        // tmux and rxvt Home/End
        {"\x1b[1~", ext(71)}, {"\x1b[4~", ext(79)}, {"\x1b[7~", ext(71)}, {"\x1b[8~", ext(79)},
        // modifiers
        {"\x1b[1;5D", ext(115)}, {"\x1b[1;5C", ext(116)}, {"\x1b[1;5F", ext(117)}, {"\x1b[6;5~", ext(118)},
        {"\x1b[1;5H", ext(119)}, {"\x1b[5;5~", ext(132)}, {"\x1b[1;5A", ext(141)}, {"\x1b[1;5B", ext(145)},
        {"\x1b[1;3A", ext(152)}, {"\x1b[1;3B", ext(160)}, {"\x1b[1;3D", ext(155)}, {"\x1b[1;3C", ext(157)},
        {"\x1b[1;2A", ext(72)}, {"\x1b[1;6A", ext(141)}, {"\x1b[1;4D", ext(155)}, {"\x1b[1;7C", ext(157)},
        {"\x1b[Z", ext(15)},
        // rxvt: Ctrl-arrows in SS3 lower case, Ctrl/Shift by the final byte
        {"\x1bOa", ext(141)}, {"\x1bOb", ext(145)}, {"\x1bOd", ext(115)}, {"\x1bOc", ext(116)},
        {"\x1b[a", ext(72)}, {"\x1b[7^", ext(119)}, {"\x1b[8^", ext(117)}, {"\x1b[17$", ext(89)},
        // function keys
        {"\x1bOP", ext(59)}, {"\x1bOQ", ext(60)}, {"\x1bOR", ext(61)}, {"\x1bOS", ext(62)},
        {"\x1b[11~", ext(59)}, {"\x1b[15~", ext(63)}, {"\x1b[17~", ext(64)}, {"\x1b[21~", ext(68)},
        {"\x1b[23~", ext(133)}, {"\x1b[24~", ext(134)},
        {"\x1b[1;2P", ext(84)}, {"\x1b[15;2~", ext(88)}, {"\x1b[17;2~", ext(89)}, {"\x1b[18;2~", ext(90)},
        {"\x1b[23;2~", ext(135)}, {"\x1b[24;2~", ext(136)}, {"\x1b[1;5P", ext(94)}, {"\x1b[21;5~", ext(103)},
        {"\x1b[23;5~", ext(137)}, {"\x1b[24;5~", ext(138)}, {"\x1b[1;3P", ext(104)}, {"\x1b[21;3~", ext(113)},
        {"\x1b[23;3~", ext(139)}, {"\x1b[24;3~", ext(140)},
        // the keys terminals keep: Ctrl-Shift-F gives the plain F-key, Alt-Shift-F the shifted one
        {"\x1b[23;6~", ext(133)}, {"\x1b[21;6~", ext(68)}, {"\x1b[15;4~", ext(88)}, {"\x1b[18;4~", ext(90)},
        // Linux console F1..F5 and its Shift-F keys
        {"\x1b[[A", ext(59)}, {"\x1b[[E", ext(63)}, {"\x1b[25~", ext(84)}, {"\x1b[26~", ext(85)},
        {"\x1b[28~", ext(86)}, {"\x1b[29~", ext(87)}, {"\x1b[31~", ext(88)}, {"\x1b[32~", ext(89)},
        {"\x1b[33~", ext(90)}, {"\x1b[34~", ext(91)},
        // kitty keyboard protocol and xterm modifyOtherKeys
        {"\x1b[13;5u", "\n"}, {"\x1b[27;5;13~", "\n"}, {"\x1b[91;3u", ext(26)}, {"\x1b[93;3u", ext(27)},
        {"\x1b[27;3;91~", ext(26)}, {"\x1b[27u", "\x1b"}, {"\x1b[97;3u", ext(30)}, {"\x1b[97;5u", "\x01"},
        {"\x1b[49;3u", ext(120)}, {"\x1b[48;3u", ext(129)}, {"\x1b[13;3u", ext(28)}, {"\x1b[127;3u", ext(14)},
        {"\x1b[9;2u", ext(15)}, {"\x1b[57399u", "0"}, {"\x1b[57414u", "\r"}, {"\x1b[57419u", ext(72)},
        {"\x1b[120;7u", ext(45)}, {"\x1b[97;3:3u", ""}, {"\x1b[97;67u", ext(30)},
        // plain bytes
        {"\r", "\r"}, {"\x7f", "\b"}, {"\b", "\b"}, {"\t", "\t"}, {"\n", "\r"}, {"\x03", "\x03"},
        {"a", "a"}, {"~", "~"}, {std::string(1, '\0'), ext(3)},
        // Alt by ESC and a key in one read
        {"\x1bq", ext(16)}, {"\x1bp", ext(25)}, {"\x1b" "a", ext(30)}, {"\x1bl", ext(38)}, {"\x1bz", ext(44)},
        {"\x1bm", ext(50)}, {"\x1bX", ext(45)}, {"\x1b" "1", ext(120)}, {"\x1b" "9", ext(128)},
        {"\x1b" "0", ext(129)}, {"\x1b-", ext(130)}, {"\x1b=", ext(131)}, {"\x1b!", ext(120)}, {"\x1b)", ext(129)},
        {"\x1b{", ext(26)}, {"\x1b}", ext(27)}, {"\x1b\r", ext(28)}, {"\x1b\x7f", ext(14)}, {"\x1b\b", ext(14)},
        // Alt-[ and Alt-] when nothing follows, Alt-O likewise
        {"\x1b[", ext(26)}, {"\x1b]", ext(27)}, {"\x1bO", ext(24)},
        // Alt-arrow as rxvt sends it
        {"\x1b\x1b[A", ext(152)},
    };
    for (const auto& [bytes, want] : cases) {
        const auto got = decode(bytes);
        const std::vector<std::string> expect = want.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{want};
        EXPECT_EQ(show(got), show(expect)) << "bytes " << show({bytes});
    }
}

TEST(KeyDecoder, Utf8CharactersAreKeysOfTheirOwnAndBrokenBytesAreDropped) {
    EXPECT_EQ(show(decode_typed("\xc3\xa9")), show({"\xc3\xa9"}));                 // é, typed into a field
    EXPECT_EQ(show(decode("\xc3\x84x")), show({"\xc3\x84", "x"}));               // Ä
    EXPECT_EQ(show(decode("\xe2\x82\xac")), show({"\xe2\x82\xac"}));             // €, beyond code page 437
    EXPECT_EQ(show(decode("\xd0\x81\xe6\x9d\xb1")), show({"\xd0\x81", "\xe6\x9d\xb1"}));  // a paste: Ё東
    EXPECT_EQ(show(decode("\xf0\x9f\x98\x80")), show({"\xf0\x9f\x98\x80"}));     // an emoji
    EXPECT_EQ(show(decode("\xc2\x9b" "a")), show({"a"}));                        // a C1 control is no key
    EXPECT_EQ(show(decode("\xed\xa0\x80" "a")), show({"a"}));                   // nor a surrogate
    EXPECT_EQ(show(decode("\xff" "a")), show({"a"}));                             // not UTF-8
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    EXPECT_EQ(show(decode("ab\x1b[Ac\x1b[1;5D\r")), show({"a", "b", ext(72), "c", ext(115), "\r"}));
    EXPECT_EQ(show(decode("\x1b\x1b")), show({"\x1b", "\x1b"}));
    EXPECT_EQ(show(decode("\x1b[\r")), show({ext(26), "\r"}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
    KeyDecoder d;
    key_decoder_feed(d, "\x1b[1;", 1.000);
    EXPECT_TRUE(d.keys.empty());
    EXPECT_DOUBLE_EQ(key_decoder_deadline(d), 1.000 + ESCAPE_WAIT_SECONDS);
    key_decoder_feed(d, "5D", 1.010);
    EXPECT_EQ(show(take_all(d)), show({ext(115)}));
    EXPECT_LT(key_decoder_deadline(d), 0);

    key_decoder_feed(d, "\x1b", 2.000);
    key_decoder_feed(d, "[15;2~", 2.020);
    EXPECT_EQ(show(take_all(d)), show({ext(88)}));

    key_decoder_feed(d, "\xc3", 3.000);
    key_decoder_feed(d, "\xa9", 3.001);
    EXPECT_EQ(show(take_typed(d)), show({"\xc3\xa9"}));
}

TEST(KeyDecoder, LoneEscapeSettlesOnlyAfterTheWait) {
    KeyDecoder d;
    key_decoder_feed(d, "\x1b", 5.0);
    key_decoder_flush(d, 5.0 + ESCAPE_WAIT_SECONDS / 2);
    EXPECT_TRUE(d.keys.empty());
    key_decoder_flush(d, 5.0 + ESCAPE_WAIT_SECONDS);
    EXPECT_EQ(show(take_all(d)), show({"\x1b"}));

    // A key typed after the wait is a key of its own, not Alt of it.
    key_decoder_feed(d, "\x1b", 6.0);
    key_decoder_feed(d, "x", 6.5);
    EXPECT_EQ(show(take_all(d)), show({"\x1b", "x"}));

    // Within the wait it is Alt.
    key_decoder_feed(d, "\x1b", 7.0);
    key_decoder_feed(d, "x", 7.01);
    EXPECT_EQ(show(take_all(d)), show({ext(45)}));
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreSwallowedWhole) {
    const std::string cases[] = {
        "\x1b[99~",       "\x1b[1;5X",  "\x1b[?1;2c",   "\x1b[>4;2m", "\x1b[200~", "\x1b[E",
        "\x1b[1 q",       "\x1bO5Z",    "\x1b[?1u",     "\x1b[<64;10;5M", "\x1b[57441u",
    };
    for (const auto& bytes : cases) EXPECT_EQ(show(decode(bytes + "k")), show({"k"})) << show({bytes});
    // cut off: dropped once the wait is over, with nothing leaking
    EXPECT_EQ(show(decode("\x1b[1;5")), show({}));
    EXPECT_EQ(show(decode("\x1b[<0;12")), show({}));
    // broken by a new sequence: the new one still counts
    EXPECT_EQ(show(decode("\x1b[12\x1b[A")), show({ext(72)}));
}

TEST(KeyDecoder, KittyAnswerTurnsTheProtocolOn) {
    KeyDecoder d;
    EXPECT_FALSE(d.kitty_keyboard);
    key_decoder_feed(d, "\x1b[?1u", 0);
    EXPECT_TRUE(d.kitty_keyboard);
    EXPECT_TRUE(d.keys.empty());
    key_decoder_feed(d, "\x1b[1;6D", 0);
    EXPECT_EQ(d.key_modifiers, MOD_SHIFT | MOD_CTRL);
    EXPECT_EQ(bios_shift_flags(d.key_modifiers), SHIFT_LEFT | SHIFT_CTRL);
    key_decoder_feed(d, "x", 0);
    EXPECT_EQ(d.key_modifiers, 0);
}

TEST(KeyDecoder, HeldModifiersApplyToKeysWithoutTheirOwn) {
    // The Linux console sends Ctrl-Left as plain Left; its shift state tells the rest.
    EXPECT_EQ(show(decode("\x1b[D", MOD_CTRL)), show({ext(115)}));
    EXPECT_EQ(show(decode("\x1b[A", MOD_ALT)), show({ext(152)}));
    EXPECT_EQ(show(decode("\x1b[[E", MOD_SHIFT)), show({ext(88)}));
    EXPECT_EQ(show(decode("\r", MOD_CTRL)), show({"\n"}));
    EXPECT_EQ(show(decode("\t", MOD_SHIFT)), show({ext(15)}));
    EXPECT_EQ(show(decode("a", MOD_CTRL)), show({"a"}));
    // A sequence that names its modifiers keeps them; Shift-F5 of the console stays Shift-F5.
    EXPECT_EQ(show(decode("\x1b[1;3D", MOD_CTRL)), show({ext(155)}));
    EXPECT_EQ(show(decode("\x1b[31~", MOD_SHIFT)), show({ext(88)}));
}

TEST(KeyDecoder, SgrMouseKeepsPositionAndButtons) {
    KeyDecoder d;
    key_decoder_feed(d, "\x1b[<35;12;7M", 0);  // motion, no button
    EXPECT_TRUE(d.mouse_seen);
    EXPECT_EQ(d.mouse.row, 7);
    EXPECT_EQ(d.mouse.column, 12);
    EXPECT_EQ(d.mouse.buttons, 0);
    key_decoder_feed(d, "\x1b[<0;12;7M", 0);  // left down
    EXPECT_EQ(d.mouse.buttons, 1);
    key_decoder_feed(d, "\x1b[<2;12;7M", 0);  // right down too
    EXPECT_EQ(d.mouse.buttons, 3);
    key_decoder_feed(d, "\x1b[<32;14;8M", 0);  // drag
    EXPECT_EQ(d.mouse.column, 14);
    EXPECT_EQ(d.mouse.buttons, 3);
    key_decoder_feed(d, "\x1b[<0;14;8m", 0);  // left up
    EXPECT_EQ(d.mouse.buttons, 2);
    key_decoder_feed(d, "\x1b[<1;14;8M\x1b[<1;14;8m", 0);  // middle click
    EXPECT_EQ(d.mouse.buttons, 2);
    key_decoder_feed(d, "\x1b[<65;30;9M", 0);  // wheel: ignored, position too
    EXPECT_EQ(d.mouse.column, 14);
    key_decoder_feed(d, "\x1b[<2;14;8m", 0);
    EXPECT_EQ(d.mouse.buttons, 0);
    EXPECT_TRUE(d.keys.empty());
}

TEST(KeyDecoder, QuickClickIsReportedOnceWhereItWasPressed) {
    KeyDecoder d;
    key_decoder_feed(d, "\x1b[<0;40;3M\x1b[<0;40;3m\x1b[<35;50;10M", 0);
    MouseState first = key_decoder_mouse(d);
    EXPECT_EQ(first.buttons, 1);
    EXPECT_EQ(first.row, 3);
    EXPECT_EQ(first.column, 40);
    MouseState second = key_decoder_mouse(d);
    EXPECT_EQ(second.buttons, 0);
    EXPECT_EQ(second.row, 10);
    EXPECT_EQ(second.column, 50);
}

TEST(KeyDecoder, EveryQuickClickOfOneReadIsReportedPressedThenReleased) {
    KeyDecoder d;
    std::string bytes;
    for (int k = 0; k < 20; ++k) bytes += "\x1b[<0;" + std::to_string(10 + k) + ";3M\x1b[<0;" + std::to_string(10 + k) + ";3m";
    key_decoder_feed(d, bytes, 0);
    for (int k = 0; k < 20; ++k) {
        EXPECT_TRUE(key_decoder_clicks_waiting(d)) << k;
        const MouseState pressed = key_decoder_mouse(d);
        EXPECT_EQ(pressed.buttons, 1) << k;
        EXPECT_EQ(pressed.column, 10 + k) << k;
        EXPECT_EQ(key_decoder_mouse(d).buttons, 0) << k;
    }
    EXPECT_FALSE(key_decoder_clicks_waiting(d));
    EXPECT_EQ(key_decoder_mouse(d).buttons, 0);
    // A press seen held by a reading makes no second click when it is let go.
    key_decoder_feed(d, "\x1b[<0;5;5M", 0);
    EXPECT_EQ(key_decoder_mouse(d).buttons, 1);
    key_decoder_feed(d, "\x1b[<0;5;5m", 0);
    EXPECT_EQ(key_decoder_mouse(d).buttons, 0);
    EXPECT_FALSE(key_decoder_clicks_waiting(d));
}

TEST(KeyDecoder, OldMouseEncodingDoesNotLeakBytes) {
    KeyDecoder d;
    key_decoder_feed(d, std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4) + "z", 0);
    EXPECT_EQ(d.mouse.buttons, 1);
    EXPECT_EQ(d.mouse.column, 10);
    EXPECT_EQ(d.mouse.row, 5);
    EXPECT_EQ(show(take_all(d)), show({"z"}));
}

// ---- The bytes that real terminals sent, key by key ----

namespace {

// The PC key that each recorded key stands for, as the help pages and the dispatch tables name
// them; the keys named "alt+shift+..." and "ctrl+shift+..." are the documented stand-ins.
const std::map<std::string, std::string>& pc_keys() {
    static const std::map<std::string, std::string> keys = {
        {"F1", ext(59)}, {"F2", ext(60)}, {"F5", ext(63)}, {"F10", ext(68)}, {"F11", ext(133)}, {"F12", ext(134)},
        {"shift+F1", ext(84)}, {"shift+F3", ext(86)}, {"shift+F5", ext(88)}, {"shift+F6", ext(89)},
        {"shift+F7", ext(90)}, {"shift+F8", ext(91)}, {"shift+F10", ext(93)}, {"alt+F5", ext(108)},
        {"ctrl+F5", ext(98)}, {"alt+shift+F5", ext(88)}, {"ctrl+shift+F1", ext(59)}, {"ctrl+shift+F10", ext(68)},
        {"alt+x", ext(45)}, {"alt+s", ext(31)}, {"alt+c", ext(46)}, {"alt+d", ext(32)}, {"alt+e", ext(18)},
        {"alt+shift+x", ext(45)}, {"alt+shift+s", ext(31)}, {"alt+4", ext(123)}, {"alt+shift+4", ext(123)},
        {"alt+bracketleft", ext(26)}, {"alt+bracketright", ext(27)}, {"alt+shift+bracketleft", ext(26)},
        {"ctrl+Left", ext(115)}, {"ctrl+Right", ext(116)}, {"ctrl+Up", ext(141)}, {"ctrl+Down", ext(145)},
        {"ctrl+shift+Up", ext(141)}, {"alt+Up", ext(152)}, {"alt+Down", ext(160)}, {"alt+Left", ext(155)},
        {"alt+Right", ext(157)}, {"alt+shift+Left", ext(155)},
        {"Up", ext(72)}, {"Down", ext(80)}, {"Left", ext(75)}, {"Right", ext(77)}, {"Home", ext(71)},
        {"End", ext(79)}, {"Prior", ext(73)}, {"Next", ext(81)}, {"Insert", ext(82)}, {"Delete", ext(83)},
        {"KP_Add", "+"}, {"KP_Subtract", "-"}, {"KP_Multiply", "*"}, {"KP_Enter", "\r"}, {"KP_Home", ext(71)},
        {"KP_Up", ext(72)}, {"KP_Prior", ext(73)}, {"KP_Insert", ext(82)}, {"KP_Delete", ext(83)},
        {"KP_Begin", ""},  // the keypad's 5 without NumLock gives the PC no key
        {"Tab", "\t"}, {"shift+Tab", ext(15)}, {"Escape", "\x1b"}, {"Return", "\r"}, {"ctrl+Return", "\n"},
        {"ctrl+j", "\n"}, {"BackSpace", "\b"}, {"p", "p"}, {"P", "P"}, {"7", "7"}, {"space", " "}, {"bar", "|"},
        {"plus", "+"}, {"minus", "-"}, {"bracketleft", "["}, {"equal", "="}, {"grave", "`"},
        {"asciitilde", "~"}, {"less", "<"}, {"greater", ">"}, {"shift+bracketleft", "{"}, {"ctrl+c", "\x03"},
        {"alt+Return", ext(28)},
    };
    return keys;
}

struct RecordedTerminal {
    std::string name;
    std::string file;
    std::string term;  // its default TERM
    bool in_gnu_screen = false, in_tmux = false;
};

const RecordedTerminal RECORDED[] = {
    {"st", "st-0.9.tsv", "st-256color"},
    {"rxvt-unicode", "rxvt-unicode-9.30.tsv", "rxvt-unicode-256color"},
    {"tmux", "tmux-3.3a-in-xterm.tsv", "screen", false, true},
    {"gnu-screen", "gnu-screen-4.09-in-xterm.tsv", "screen", true, false},
    {"kitty", "kitty-0.26.5.tsv", "xterm-kitty"},
    {"xfce4-terminal", "xfce4-terminal-1.0.4-vte.tsv", "xterm-256color"},
    {"xterm", "xterm-379.tsv", "xterm"},
};

// Where a terminal does not give a key its PC key, what it gives instead, and what to do:
// docs/keys.md names each of these.
struct Deviation {
    std::string terminal;  // as RecordedTerminal names it
    std::string key;
    std::string gives;     // what the recorded bytes decode to ("" for nothing)
    std::string arrives;   // the bytes once the documented remedy is in place ("" when the remedy is another key)
    std::string why;
};

const std::vector<Deviation>& deviations() {
    static const std::vector<Deviation> list = {
        // Terminals that send nothing for a stand-in whose own key arrives there.
        {"st", "alt+shift+F5", "", "", "st sends nothing; Shift-F5 itself arrives"},
        {"st", "ctrl+shift+F1", "", "", "st sends nothing; F1 itself arrives"},
        {"st", "ctrl+shift+F10", "", "", "st sends nothing; F10 itself arrives"},
        {"kitty", "ctrl+shift+F1", "", "", "kitty keeps it; F1 itself arrives"},
        {"kitty", "ctrl+shift+F10", "", "", "kitty keeps it; F10 itself arrives"},
        {"kitty", "ctrl+shift+Up", "", "", "kitty keeps it; Ctrl-Up itself arrives"},
        // Ctrl-Enter sent as plain Enter: Ctrl-J stands in for it.
        {"st", "ctrl+Return", "\r", "", "sent as Enter; press Ctrl-J"},
        {"rxvt-unicode", "ctrl+Return", "\r", "", "sent as Enter; press Ctrl-J"},
        {"tmux", "ctrl+Return", "\r", "\x1b[13;5u", "sent as Enter unless tmux has extended-keys on"},
        {"gnu-screen", "ctrl+Return", "\r", "", "sent as Enter; press Ctrl-J"},
        {"xfce4-terminal", "ctrl+Return", "\r", "", "sent as Enter; press Ctrl-J"},
        // rxvt sends Shift-F1 and Shift-F2 as F11 and F12, and Ctrl-Shift-F1 as Ctrl-F11.
        {"rxvt-unicode", "shift+F1", ext(133), "", "rxvt sends F11's bytes; the player has no use for Shift-F1"},
        {"rxvt-unicode", "ctrl+shift+F1", ext(137), "", "rxvt sends Ctrl-F11's bytes; F1 itself arrives"},
        {"rxvt-unicode", "alt+s", "", "\x1b" "S", "kept for rxvt's scrollback search: press Alt-Shift-S"},
        {"rxvt-unicode", "Escape#2", "", "", "lost to the scrollback search that Alt-S opened while recording"},
        {"rxvt-unicode", "KP_Begin", "", "", "rxvt sends nothing, and the PC has no key for it"},
        // The keypad's Enter without keypad-transmit mode, which the player sets.
        {"tmux", "KP_Enter", "\n", "\x1bOM", "tmux sends LF outside keypad-transmit mode: Ctrl-Enter in the line editor"},
        // A multiplexer's own escape-time: Escape pressed just before Return went out with it.
        {"tmux", "Escape", "", "\x1b", "held by tmux's escape-time, then sent with Return"},
        {"tmux", "Return", ext(28), "\r", "the Escape before it came along"},
        {"tmux", "Escape#2", "", "\x1b", "held by tmux's escape-time, then sent with Return"},
        {"tmux", "Return#2", ext(28), "\r", "the Escape before it came along"},
        {"tmux", "alt+Return", "", "\x1b\r", "xterm's Meta sets the eighth bit of a control byte"},
        // GNU screen 4 held Escape back until the next key while the mouse was on; the player
        // leaves the mouse off there, and screen then sends Esc on its own after maptimeout.
        {"gnu-screen", "Escape", "", "\x1b", "held back by screen while the mouse was on"},
        {"gnu-screen", "Return", ext(28), "\r", "the Escape before it came along"},
        {"gnu-screen", "Escape#2", "", "\x1b", "held back by screen while the mouse was on"},
        {"gnu-screen", "Return#2", ext(28), "\r", "the Escape before it came along"},
        {"gnu-screen", "alt+Return", "", "\x1b\r", "xterm's Meta sets the eighth bit of a control byte"},
        {"xterm", "alt+Return", "", "", "xterm keeps Alt-Enter for full screen; the player has no use for it"},
        // xfce4-terminal keeps F1 (help), F11 (full screen) and Shift-F10 (menu); the keys after
        // F1 and after Shift-F10 went to the help window and the menu while recording.
        {"xfce4-terminal", "F1", "", "", "xfce4-terminal opens its help: Ctrl-Shift-F1, or PlayL in the mode bar"},
        {"xfce4-terminal", "F11", "", "", "xfce4-terminal goes full screen: Ctrl-Shift-F11, or Catlg in the mode bar"},
        {"xfce4-terminal", "shift+F10", "", "", "xfce4-terminal opens its menu; the player has no use for Shift-F10"},
    };
    return list;
}

// Keys recorded while a window that a kept key opened had the focus.
bool lost_while_recording(const std::string& terminal, const std::string& key) {
    static const std::vector<std::string> after_help = {
        "F2", "F5", "F10", "F12", "shift+F5", "shift+F6", "shift+F7", "alt+shift+F5", "ctrl+shift+F1",
        "ctrl+shift+F10", "alt+x", "alt+c"};
    static const std::vector<std::string> after_menu = {"alt+F5", "ctrl+F5", "alt+shift+s", "alt+s", "Escape#2"};
    if (terminal != "xfce4-terminal") return false;
    return std::find(after_help.begin(), after_help.end(), key) != after_help.end() ||
           std::find(after_menu.begin(), after_menu.end(), key) != after_menu.end();
}

// "ESC" stands for byte 27 and "\xNN" for any byte; "(nothing arrived)" for no bytes at all.
std::string recorded_bytes(const std::string& text, bool& arrived) {
    arrived = text != "(nothing arrived)";
    std::string out;
    for (size_t i = 0; arrived && i < text.size();) {
        if (text.compare(i, 3, "ESC") == 0) {
            out += '\x1b';
            i += 3;
        } else if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

struct RecordedKey {
    std::string key;  // a key recorded twice gets "#2"
    std::string bytes;
    bool arrived = false;
};

std::vector<RecordedKey> read_recording(const std::string& file) {
    std::ifstream in(std::string(TUNEDEK_SOURCE_DIR) + "/tests/platform/terminal_keys/" + file);
    std::vector<RecordedKey> keys;
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        RecordedKey k;
        k.key = line.substr(0, tab);
        if (++seen[k.key] > 1) k.key += "#" + std::to_string(seen[k.key]);
        k.bytes = recorded_bytes(line.substr(tab + 1), k.arrived);
        keys.push_back(k);
    }
    return keys;
}

// Ctrl-Enter and its stand-in Ctrl-J are keys of the line editor, and read as such.
std::vector<std::string> decode_for(const RecordedTerminal& t, std::string_view bytes, KeyDecoder* out = nullptr,
                                    bool text_entry = false) {
    KeyDecoder d;
    d.terminal = terminal_kind(t.term, t.in_gnu_screen, t.in_tmux);
    key_decoder_feed(d, bytes, 10.0);
    key_decoder_flush(d, 11.0);
    std::vector<std::string> keys = text_entry ? take_typed(d) : take_all(d);
    if (out) *out = d;
    return keys;
}

std::vector<std::string> one(const std::string& key) {
    return key.empty() ? std::vector<std::string>{} : std::vector<std::string>{key};
}

// xterm's default Meta sets the eighth bit, and a multiplexer passes the letter on as UTF-8.
bool eight_bit_meta(std::string_view bytes, char& plain) {
    if (bytes.size() != 2 || static_cast<uint8_t>(bytes[0]) < 0xC2 || static_cast<uint8_t>(bytes[0]) > 0xC3)
        return false;
    const int code = ((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    plain = static_cast<char>(code - 0x80);
    return code >= 0xA0;
}

}  // namespace

TEST(KeyDecoderInRealTerminals, EveryKeyGivesItsPcKeyOrADocumentedAlternative) {
    for (const RecordedTerminal& t : RECORDED) {
        const std::vector<RecordedKey> keys = read_recording(t.file);
        ASSERT_GE(keys.size(), 80u) << t.file;
        const std::string& name = t.name;
        const bool multiplexer = t.in_gnu_screen || t.in_tmux;
        for (const RecordedKey& k : keys) {
            const std::string base = k.key.substr(0, k.key.find('#'));
            const std::string where = t.file + " " + k.key + " " + show({k.bytes});
            if (base == "end") continue;
            if (base.starts_with("mouse-")) {
                KeyDecoder d;
                EXPECT_EQ(show(decode_for(t, k.bytes, &d)), "") << where;
                EXPECT_TRUE(d.mouse_seen) << where;
                continue;
            }
            ASSERT_TRUE(pc_keys().count(base)) << where;
            const std::string& want = pc_keys().at(base);
            const auto deviation = std::find_if(deviations().begin(), deviations().end(), [&](const Deviation& dv) {
                return dv.terminal == name && dv.key == k.key;
            });
            char plain = 0;
            const bool editor_key = want == "\n";
            if (deviation != deviations().end()) {
                // A line feed is Ctrl-Enter only in the line editor: that is where it deviates.
                EXPECT_EQ(show(decode_for(t, k.bytes, nullptr, editor_key || deviation->gives == "\n")),
                          show(one(deviation->gives)))
                    << where << ": " << deviation->why;
                if (!deviation->arrives.empty()) {
                    EXPECT_EQ(show(decode_for(t, deviation->arrives)), show(one(want)))
                        << where << ": " << deviation->why;
                }
            } else if (multiplexer && eight_bit_meta(k.bytes, plain)) {
                // With metaSendsEscape, which the player asks the outer terminal for, Alt sends ESC first.
                EXPECT_EQ(show(decode_for(t, std::string("\x1b") + plain)), show(one(want))) << where;
                // Without it, a letter with its eighth bit set is taken as Alt with the letter.
                if (std::isalpha(static_cast<unsigned char>(plain))) {
                    EXPECT_EQ(show(decode_for(t, k.bytes)), show(one(want))) << where;
                }
            } else if (!k.arrived) {
                EXPECT_TRUE(want.empty() || lost_while_recording(name, k.key)) << where << ": nothing arrived";
            } else {
                EXPECT_EQ(show(decode_for(t, k.bytes, nullptr, editor_key)), show(one(want))) << where;
            }
        }
    }
}

namespace {
std::vector<std::string> decode_as(TerminalKind terminal, std::string_view bytes) {
    KeyDecoder d;
    d.terminal = terminal;
    key_decoder_feed(d, bytes, 10.0);
    key_decoder_flush(d, 11.0);
    return take_all(d);
}
}  // namespace

TEST(KeyDecoderInRealTerminals, BytesThatTerminalsShareAreToldApartByTheTerminal) {
    struct Case {
        const char* bytes;
        TerminalKind terminal;
        std::string want;
    };
    const Case cases[] = {
        // Shift-F keys by number: the Linux console's Shift-F1..F8 against rxvt's Shift-F3..F10.
        {"\x1b[25~", TERMINAL_LINUX_CONSOLE, ext(84)}, {"\x1b[25~", TERMINAL_RXVT, ext(86)},
        {"\x1b[28~", TERMINAL_XTERM, ext(86)},         {"\x1b[28~", TERMINAL_RXVT, ext(88)},
        {"\x1b[34~", TERMINAL_LINUX_CONSOLE, ext(91)}, {"\x1b[34~", TERMINAL_RXVT, ext(93)},
        {"\x1b[34^", TERMINAL_RXVT, ext(68)},  // Ctrl-Shift-F10, the stand-in for F10
        {"\x1b[23~", TERMINAL_RXVT, ext(133)},  {"\x1b[23$", TERMINAL_RXVT, ext(135)},
        // rxvt's Shift-arrows, Alt coming as an ESC first; Ctrl-Shift-Up and -Down share them.
        {"\x1b\x1b[d", TERMINAL_RXVT, ext(155)}, {"\x1b\x1b[d", TERMINAL_XTERM, ext(155)},
        {"\x1b[a", TERMINAL_RXVT, ext(141)},     {"\x1b[b", TERMINAL_RXVT, ext(145)},
        {"\x1b[c", TERMINAL_RXVT, ext(77)},      {"\x1b[a", TERMINAL_XTERM, ext(72)},
        {"\x1b\x1bOa", TERMINAL_RXVT, ext(152)},
        // st outside keypad-transmit mode; the same bytes are F1 (kitty) or nothing elsewhere.
        {"\x1b[P", TERMINAL_ST, ext(83)},   {"\x1b[P", TERMINAL_XTERM, ext(59)},
        {"\x1b[4h", TERMINAL_ST, ext(82)},  {"\x1b[4h", TERMINAL_XTERM, ""},
        {"\x1b[M", TERMINAL_ST, ext(147)},  {"\x1b[L", TERMINAL_ST, ext(146)},
        {"\x1b[J", TERMINAL_ST, ext(117)},  {"\x1b[2J", TERMINAL_ST, ext(71)},
        {"\x1b[2K", TERMINAL_ST, ext(83)},  {"\x1b[K", TERMINAL_ST, ext(79)}, {"\x1b[4l", TERMINAL_ST, ext(82)},
        // ... and inside it, which the player sets.
        {"\x1b[3~", TERMINAL_ST, ext(83)},  {"\x1b[2~", TERMINAL_ST, ext(82)}, {"\x1bOM", TERMINAL_TMUX, "\r"},
        // st's application keypad sends its arrows as other terminals send the keypad's digits.
        {"\x1bOx", TERMINAL_ST, ext(72)},   {"\x1bOx", TERMINAL_XTERM, "8"}, {"\x1bOt", TERMINAL_ST, ext(75)},
        {"\x1bOk", TERMINAL_ST, "+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(decode_as(c.terminal, c.bytes)), show(one(c.want))) << show({c.bytes}) << " " << int(c.terminal);
}

TEST(KeyDecoderInRealTerminals, AnEscHeldBackUntilTheNextReportIsAnEsc) {
    // A multiplexer that waits for the rest of a mouse report sends a lone Esc on with whatever
    // the terminal reports next.
    EXPECT_EQ(show(decode("\x1b\x1b[0n")), show({"\x1b"}));
    KeyDecoder d;
    key_decoder_feed(d, "\x1b\x1b[<35;12;7M", 0);
    EXPECT_EQ(show(take_all(d)), show({"\x1b"}));
    EXPECT_EQ(d.mouse.column, 12);
    EXPECT_EQ(show(decode("x\x1b\x1b[<35;12;7My")), show({"x", "\x1b", "y"}));
    // Before a key it is still Alt, and a report alone is no key at all.
    EXPECT_EQ(show(decode("\x1b\x1b[A")), show({ext(152)}));
    EXPECT_EQ(show(decode("\x1b[0n\x1b[?62;22c")), show({}));
}

TEST(KeyDecoderInRealTerminals, MetaAsEscapeGivesTheAltKeysInsideAMultiplexer) {
    // What tmux and GNU screen pass on once the outer xterm sends ESC for Meta.
    const std::pair<std::string, std::string> cases[] = {
        {"\x1bx", ext(45)}, {"\x1bs", ext(31)}, {"\x1b" "4", ext(123)}, {"\x1b$", ext(123)},
        {"\x1b[", ext(26)}, {"\x1b]", ext(27)}, {"\x1b{", ext(26)},     {"\x1bX", ext(45)},
    };
    for (const auto& [bytes, want] : cases) {
        EXPECT_EQ(show(decode_as(TERMINAL_TMUX, bytes)), show({want})) << show({bytes});
        EXPECT_EQ(show(decode_as(TERMINAL_GNU_SCREEN, bytes)), show({want})) << show({bytes});
    }
    // Without it the letter arrives with its eighth bit set: a character of its own when typed
    // into the line editor, and Alt with the letter anywhere else.
    KeyDecoder d;
    key_decoder_feed(d, "\xc3\xa4", 10.0);  // ä, Alt-D as xterm sends it
    EXPECT_EQ(show({key_decoder_take(d, true)}), show({"\xc3\xa4"}));
    EXPECT_EQ(show(decode_as(TERMINAL_TMUX, "\xc3\xa4")), show({ext(32)}));
}

TEST(KeyDecoder, ALetterWithItsEighthBitSetArrivingAloneIsAltOutsideTheLineEditor) {
    struct Case {
        std::string bytes;
        std::vector<std::string> command, typed;
    };
    const Case cases[] = {
        // The first and last letters of both ranges; Alt-Shift arrives as the capital.
        {"\xc3\xa1", {ext(30)}, {"\xc3\xa1"}},   // á: Alt-A
        {"\xc3\xba", {ext(44)}, {"\xc3\xba"}},   // ú: Alt-Z
        {"\xc3\x81", {ext(30)}, {"\xc3\x81"}},   // Á: Alt-A, or typed beyond code page 437
        {"\xc3\x9a", {ext(44)}, {"\xc3\x9a"}},   // Ú: Alt-Z
        {"\xc3\xb8", {ext(45)}, {"\xc3\xb8"}},   // ø: Alt-X
        {"\xc3\xa3", {ext(46)}, {"\xc3\xa3"}},   // ã: Alt-C
        {"\xc3\xa9", {ext(23)}, {"\xc3\xa9"}},   // é: Alt-I
        // Next to the ranges: characters of their own either way.
        {"\xc3\xa0", {"\xc3\xa0"}, {"\xc3\xa0"}},   // à (the eighth bit of `)
        {"\xc3\xbb", {"\xc3\xbb"}, {"\xc3\xbb"}},   // û (of {)
        {"\xc3\x80", {"\xc3\x80"}, {"\xc3\x80"}},   // À
        // Not alone: typed text, a character each, as pasted or typed fast.
        {"\xc3\xa9\xc3\xa9", {"\xc3\xa9", "\xc3\xa9"}, {"\xc3\xa9", "\xc3\xa9"}},
        {"a\xc3\xa9", {"a", "\xc3\xa9"}, {"a", "\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        for (const bool text_entry : {false, true}) {
            KeyDecoder d;
            key_decoder_feed(d, c.bytes, 10.0);
            std::vector<std::string> keys;
            for (std::string k = key_decoder_take(d, text_entry); !k.empty(); k = key_decoder_take(d, text_entry))
                keys.push_back(k);
            std::vector<std::string> want = text_entry ? c.typed : c.command;
            want.erase(std::remove(want.begin(), want.end(), ""), want.end());
            EXPECT_EQ(show(keys), show(want)) << show({c.bytes}) << (text_entry ? " typed" : " command");
        }
    }
    // A letter split across two reads still arrived alone.
    KeyDecoder d;
    key_decoder_feed(d, "\xc3", 10.0);
    key_decoder_feed(d, "\xb8", 10.001);
    EXPECT_EQ(show(take_all(d)), show({ext(45)}));
}

TEST(KeyDecoder, ALineFeedIsEnterOutsideTheLineEditorAndCtrlEnterInIt) {
    // Alacritty's keypad Enter, Ctrl-J everywhere, and Ctrl-Enter where a terminal sends LF.
    for (const std::string bytes : {"\n", "\x1b[13;5u", "\x1b[27;5;13~"}) {
        KeyDecoder d;
        key_decoder_feed(d, bytes + bytes, 10.0);
        const bool line_feed = bytes == "\n";
        EXPECT_EQ(show({key_decoder_take(d, false)}), show({line_feed ? "\r" : "\n"})) << show({bytes});
        EXPECT_EQ(show({key_decoder_take(d, true)}), show({"\n"})) << show({bytes});
    }
}
