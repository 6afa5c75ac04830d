// Text of any bytes through the measures of the text model and onto the screen and the
// terminal: whatever comes in, no cut ends inside a character, and the terminal is sent only
// valid UTF-8 with no control byte but those of its own sequences.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/screen/terminal_screen.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
struct SilentPort final : TerminalPort {
    std::string sent;
    void write(std::string_view bytes) override { sent.append(bytes); }
    bool size(int& rows, int& columns) override {
        rows = 25;
        columns = 80;
        return true;
    }
    bool resized() override { return false; }
    bool wait_resize(double) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int columns = size > 0 ? data[0] % 90 : 0;
    const std::string_view kept = cut_to_columns(text, columns);
    if (text_columns(kept) > columns) std::abort();
    if (kept.size() < text.size() && cluster_offset(text, cluster_count(kept)) != kept.size()) std::abort();
    const std::string nfc = to_nfc(text);
    if (is_valid_utf8(text) && !is_valid_utf8(nfc)) std::abort();
    if (!is_valid_utf8(printable_text(text)) || !is_valid_utf8(decode_mixed_text(text))) std::abort();

    TextScreen screen;
    screen_init(screen, 25);
    screen_locate(screen, 1 + (size > 1 ? data[1] % 25 : 0), 1 + (size > 2 ? data[2] % 80 : 0));
    screen_print(screen, text);
    SilentPort port;
    TerminalScreen device(port, TERMINAL_XTERM);
    device.present(screen);
    // Outside the escape sequences the renderer writes, every byte is part of a character.
    std::string shown;
    for (size_t i = 0; i < port.sent.size(); ++i) {
        if (port.sent[i] == '\x1b') {
            while (i < port.sent.size() && !((port.sent[i] >= 'A' && port.sent[i] <= 'Z') ||
                                              (port.sent[i] >= 'a' && port.sent[i] <= 'z')))
                ++i;
            continue;
        }
        if (static_cast<unsigned char>(port.sent[i]) < 0x20 || port.sent[i] == 0x7F) std::abort();
        shown += port.sent[i];
    }
    if (!is_valid_utf8(shown)) std::abort();
    return 0;
}
