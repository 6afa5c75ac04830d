#pragma once
// The thirteen numeric settings and the three texts, as the settings file holds them.
#include <array>
#include <cstdint>
#include <string>

constexpr int16_t NUMERIC_SETTINGS = 13;
constexpr int16_t SET_MODE = 1, SET_FULL = 2, SET_PRG = 3, SET_EDIT = 4, SET_PLAY = 5, SET_EXIT = 6, SET_VIDEO = 7,
                  SET_INTRO = 8, SET_FFREV = 9, SET_VDEV = 10, SET_REPT = 11, SET_KBACK = 12, SET_KTEXT = 13;
// Numeric settings the file keeps beyond the thirteen the configuration screen shows.
constexpr int16_t SET_LOOKUP = 14;  // look unknown discs up at MusicBrainz and gnudb: 0 no, 1 yes
// Offer the drives on the desktop's session bus (MPRIS), for media keys and playerctl: 0 no, 1 yes.
constexpr int16_t SET_MPRIS = 15;
constexpr int16_t FILE_SETTINGS = 15;

struct Setting {
    std::string key;
    int16_t value = 0;
    int16_t minimum = 0;
    int16_t maximum = 0;
    std::string description;
};

struct SettingsTable {
    std::array<Setting, 17> numeric;  // 1..FILE_SETTINGS used
    std::string joy;
    std::string txted;
    std::string path;  // ends in "/" when it comes from the environment or the current directory
    // The settings folder (ends in "/"; "" keeps the settings in `path`), and the settings file
    // the last read found there or in the library, which a save replaces.
    std::string folder;
    std::string file;
};

constexpr const char* DEFAULT_JOY = "p- + s mf     v";

inline int16_t setting(const SettingsTable& settings, int16_t number) { return settings.numeric[number].value; }
