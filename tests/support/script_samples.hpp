#pragma once
// Titles in many scripts and forms, each with the columns a terminal gives it. The texts are
// made up; none is a real title.
#include <string>

struct ScriptSample {
    const char* name;
    std::string text;  // as read from outside
    std::string nfc;   // as the program keeps it
    int columns;
};

inline const ScriptSample SCRIPT_SAMPLES[] = {
    {"latin-eu",
     "Dvo\u0159\u00E1k \u2014 \u0152uvres \u201CLive\u201D \u2013 \u0141\u00F3d\u017A, \u00D8rsted, G\u00F6del, "
     "\u015Ei\u015Fli, \u0110\u1EB7ng",
     "Dvo\u0159\u00E1k \u2014 \u0152uvres \u201CLive\u201D \u2013 \u0141\u00F3d\u017A, \u00D8rsted, G\u00F6del, "
     "\u015Ei\u015Fli, \u0110\u1EB7ng",
     57},
    {"latin-nfd", "Cafe\u0301 Mu\u0308ller", "Caf\u00E9 M\u00FCller", 11},
    {"greek", "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC: \u03A3\u03BF\u03BD\u03AC\u03C4\u03B1 \u03B1\u03C1. 2",
     "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC: \u03A3\u03BF\u03BD\u03AC\u03C4\u03B1 \u03B1\u03C1. 2", 22},
    {"cyrillic",
     "\u0429\u0435\u0434\u0440\u0438\u043A \u2014 \u041D\u043E\u0432\u043E\u0433\u043E\u0434\u043D\u044F\u044F "
     "\u0451\u043B\u043A\u0430",
     "\u0429\u0435\u0434\u0440\u0438\u043A \u2014 \u041D\u043E\u0432\u043E\u0433\u043E\u0434\u043D\u044F\u044F "
     "\u0451\u043B\u043A\u0430",
     24},
    {"hebrew", "\u05E9\u05D9\u05E8 \u05D4\u05E9\u05D9\u05E8\u05D9\u05DD",
     "\u05E9\u05D9\u05E8 \u05D4\u05E9\u05D9\u05E8\u05D9\u05DD", 10},
    {"arabic", "\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u0635\u0628\u0627\u062D",
     "\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u0635\u0628\u0627\u062D", 12},
    {"devanagari", "\u0917\u0940\u0924 \u0938\u0902\u0917\u0940\u0924",
     "\u0917\u0940\u0924 \u0938\u0902\u0917\u0940\u0924", 8},
    {"thai", "\u0E40\u0E1E\u0E25\u0E07\u0E23\u0E31\u0E01", "\u0E40\u0E1E\u0E25\u0E07\u0E23\u0E31\u0E01", 6},
    {"japanese", "\u6625\u306E\u6B4C \u301C \u591C\u660E\u3051\u524D",
     "\u6625\u306E\u6B4C \u301C \u591C\u660E\u3051\u524D", 18},
    {"chinese", "\u6708\u4EAE\u4EE3\u8868\u6211\u7684\u5FC3", "\u6708\u4EAE\u4EE3\u8868\u6211\u7684\u5FC3", 14},
    {"korean", "\uD55C\uAD6D\uC5B4 \uB178\uB798", "\uD55C\uAD6D\uC5B4 \uB178\uB798", 11},
    {"emoji", "Piano \U0001F3B9 \u2605 \U0001F469\U0001F3FD\u200D\U0001F3A4 \U0001F1EF\U0001F1F5",
     "Piano \U0001F3B9 \u2605 \U0001F469\U0001F3FD\u200D\U0001F3A4 \U0001F1EF\U0001F1F5", 16},
};
