#include "platform/input/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

std::vector<std::string> take_all(KeyDecoder& d) {
    std::vector<std::string> keys;
    for (std::string k = key_decoder_take(d); !k.empty(); k = key_decoder_take(d)) keys.push_back(k);
    return keys;
}

// Feeds one read and lets enough time pass for anything left unfinished to settle.
std::vector<std::string> decode(std::string_view bytes, uint8_t held = 0) {
    KeyDecoder d;
    key_decoder_feed(d, bytes, 10.0, held);
    key_decoder_flush(d, 11.0);
    return take_all(d);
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
        {"\r", "\r"}, {"\x7f", "\b"}, {"\b", "\b"}, {"\t", "\t"}, {"\n", "\n"}, {"\x03", "\x03"},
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

TEST(KeyDecoder, Utf8BecomesCodePage437AndUnknownCharactersAreDropped) {
    EXPECT_EQ(show(decode("\xc3\xa9")), show({"\x82"}));          // é
    EXPECT_EQ(show(decode("\xc3\x84x")), show({"\x8e", "x"}));    // Ä
    EXPECT_EQ(show(decode("\xe2\x82\xac")), show({}));            // € has no code-page-437 byte
    EXPECT_EQ(show(decode("\xe2\x98\xba")), show({}));            // ☺ would be a control key
    EXPECT_EQ(show(decode("\xff" "a")), show({"a"}));             // not UTF-8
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
    EXPECT_EQ(show(take_all(d)), show({"\x82"}));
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

TEST(KeyDecoder, OldMouseEncodingDoesNotLeakBytes) {
    KeyDecoder d;
    key_decoder_feed(d, std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4) + "z", 0);
    EXPECT_EQ(d.mouse.buttons, 1);
    EXPECT_EQ(d.mouse.column, 10);
    EXPECT_EQ(d.mouse.row, 5);
    EXPECT_EQ(show(take_all(d)), show({"z"}));
}
