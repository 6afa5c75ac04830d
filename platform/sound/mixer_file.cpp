/*
 * Stores the mixer registers as a text file of two lines, a fixed header and two hex digits per
 * register, and reads them back. Loading accepts the file only when the header matches and the
 * length fits the register count, so a change to either makes older files unreadable.
 */
#include "platform/sound/mixer_file.hpp"

#include <cstdio>

#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"

namespace {
constexpr const char* MIXER_FILE_HEADER = "tunedek sb16 mixer 1";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Tells the caller that the character is no hex digit.
    return -1;
}
}  // namespace

std::string mixer_file_path(const std::string& runtime_directory) { return runtime_directory + "/sb16.mixer"; }

bool load_mixer_file(const std::string& path, Sb16Mixer& mixer) {
    std::string bytes, problem;
    if (!read_file_bytes(path, STATE_FILE_LIMIT, bytes, problem)) return false;
    const std::vector<std::string> lines = split_text_lines(bytes);
    if (lines.size() < 2) return false;
    const std::string& header = lines[0];
    const std::string& registers = lines[1];
    if (header != MIXER_FILE_HEADER || registers.size() != 2 * mixer.registers.size()) return false;
    // Filled apart from the caller's mixer, which is replaced only once every digit has proved
    // good.
    Sb16Mixer read;
    for (size_t k = 0; k < read.registers.size(); ++k) {
        const int high = hex_digit(registers[2 * k]), low = hex_digit(registers[2 * k + 1]);
        if (high < 0 || low < 0) return false;
        // "C0" gives 12 * 16 + 0 = 192.
        read.registers[k] = static_cast<uint8_t>(high * 16 + low);
    }
    mixer = read;
    return true;
}

bool save_mixer_file(const std::string& path, const Sb16Mixer& mixer) {
    std::string text = std::string(MIXER_FILE_HEADER) + "\n";
    // Two digits and the terminating zero.
    char pair[3];
    for (uint8_t value : mixer.registers) {
        std::snprintf(pair, sizeof pair, "%02X", value);
        text += pair;
    }
    text += "\n";
    try {
        write_file_atomic(path, text);
    } catch (const TrapError&) {
        return false;
    }
    return true;
}
