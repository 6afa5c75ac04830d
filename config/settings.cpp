#include "config/settings.hpp"

#include <algorithm>
#include <vector>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "platform/system/places.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"

namespace {
struct SettingDefault {
    const char* key;
    int16_t value, minimum, maximum;
    const char* description;
};

const std::array<SettingDefault, FILE_SETTINGS> DEFAULTS = {{
    {"MODE", 1, 0, 12, "Initial display mode..(Same as FKEY; 0=Help):"},
    {"FULL", 0, 0, 1, "Full-screen mode on startup.................:"},
    {"PRG", 1, 0, 1, "Use programmed playlist if available........:"},
    {"EDIT", 0, 0, 1, "Auto edit unknown CD when inserted..........:"},
    {"PLAY", 0, 0, 2, "Auto play CD...........(0=No,1=Yes,2=Jumble):"},
    {"EXIT", 0, 0, 2, "CD Action on exit....(0=None,1=Stop,2=Eject):"},
    {"VIDEO", 0, 0, 2, "Alternate video mode.(Lines: 0=25,1=43,2=50):"},
    {"INTRO", 15, 5, 30, "Intro Time.........................(seconds):"},
    {"FFREV", 5, 1, 10, "Fastforward/Reverse time...........(seconds):"},
    {"VDEV", 0, 0, 2, "Volume control........(0=CD,1=SBMain,2=SBCD):"},
    {"REPT", 0, 0, 3, "Initial repeat mode.(0=No,1=One,2=STP,3=All):"},
    {"KBACK", 0, 0, 7, "Karaoke Background colour...................:"},
    {"KTEXT", 7, 0, 15, "Karaoke Text colour.........................:"},
    {"LOOKUP", 1, 0, 1, "Look up unknown discs online................:"},
    {"MPRIS", 1, 0, 1, "Offer the drives to the desktop (MPRIS).....:"},
}};

// The editor default and the settings file name are configuration: they are the built-in
// texts, fixed before any message file can replace the user-interface texts.
const std::string& default_editor() { return built_in_message(100); }
const std::string& settings_file_name() { return built_in_message(101); }

bool exists(const std::string& path) { return file_exists(path) == 1; }

// A name typed by the user is found whatever its letter case, as DOS would find it.
std::string locate(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return find_file("", name);
    return find_file(name.substr(0, slash + 1), name.substr(slash + 1));
}

std::string trim_spaces(std::string_view text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return "";
    const size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}

int16_t to_int16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

void read_setting_line(SettingsTable& settings, const std::string& line) {
    const size_t equals = line.find('=');
    // A key takes at least four characters before the "=", blanks included.
    if (equals == std::string::npos || equals + 1 <= 4) return;
    const std::string key = to_upper(trim_spaces(std::string_view(line).substr(0, equals)));
    const std::string value = line.substr(equals + 1);
    if (key == "PATH") {
        settings.path = value;
    } else if (key == "JOY") {
        settings.joy = value;
    } else if (key == "TXTED") {
        const size_t begin = value.find_first_not_of(' ');
        settings.txted = begin == std::string::npos ? "" : value.substr(begin);
    } else {
        for (int16_t i = 1; i <= FILE_SETTINGS; ++i) {
            Setting& s = settings.numeric[static_cast<size_t>(i)];
            if (s.key == key) {
                s.value = to_int16(round_half_even(numeric_value(value)));
                break;
            }
        }
    }
}
}  // namespace

void load_default_settings(SettingsTable& settings, const MessageTable&, const std::string& data_path) {
    for (int16_t i = 1; i <= FILE_SETTINGS; ++i) {
        const SettingDefault& d = DEFAULTS[static_cast<size_t>(i - 1)];
        settings.numeric[static_cast<size_t>(i)] = Setting{d.key, d.value, d.minimum, d.maximum, d.description};
    }
    settings.joy = DEFAULT_JOY;
    settings.txted = default_editor();
    settings.path = data_path;
}

void read_settings_file(SettingsTable& settings, const MessageTable&, const std::string& name) {
    std::string path;
    if (!name.empty()) {
        path = locate(name);
    } else {
        // A library that kept its settings beside it, as older versions did, keeps them there.
        path = find_file(settings.folder, settings_file_name());
        if (settings.folder.empty() || !exists(path)) path = find_file(settings.path, settings_file_name());
        settings.file = exists(path) ? path : "";
    }
    if (!exists(path)) return;
    for (const std::string& line : read_text_lines(path, SETUP_FILE_LIMIT)) read_setting_line(settings, line);
}

void write_settings_file(const SettingsTable& settings, const MessageTable&, const std::string& name) {
    std::vector<std::string> lines{"; TUNEDEK CONFIG FILE"};
    for (int16_t i = 1; i <= FILE_SETTINGS; ++i) {
        const Setting& s = settings.numeric[static_cast<size_t>(i)];
        lines.push_back(s.key + " =" + number_text(s.value));
    }
    lines.push_back("JOY =" + settings.joy);
    if (settings.txted != default_editor()) lines.push_back("TXTED = " + settings.txted);
    // The file the settings came from is the one to replace; else an existing file of another
    // letter case in the settings folder.
    const size_t slash = settings.file.rfind('/');
    const std::string read_name = slash == std::string::npos ? settings.file : settings.file.substr(slash + 1);
    if (!settings.file.empty() && to_upper(read_name) == to_upper(name)) {
        write_text_lines(settings.file, lines);
        return;
    }
    if (settings.folder.empty()) {
        write_text_lines(find_file(settings.path, name), lines);
        return;
    }
    // The settings folder is ours to make (the library's, PATH, is the user's); one that cannot
    // be made fails the write below, which says why.
    make_folder(settings.folder);
    write_text_lines(find_file(settings.folder, name), lines);
}

std::string settings_file_path(const SettingsTable& settings, const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string kept = find_file(settings.folder, name);
    if (settings.folder.empty() || exists(kept)) return kept;
    const std::string in_library = find_file(settings.path, name);
    return exists(in_library) ? in_library : kept;
}
