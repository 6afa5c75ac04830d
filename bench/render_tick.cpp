// What the renderer sends and costs for the frame tick of a playing disc: the clock, the
// elapsed time and the track number change, on a screen of ASCII titles and on one of CJK
// titles, emoji and marks. Prints bytes and CPU time per tick for each.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/screen/terminal_screen.hpp"
#include "platform/system/cp437.hpp"

namespace {
struct CountingPort final : TerminalPort {
    size_t bytes = 0;
    int writes = 0;
    void write(std::string_view out) override {
        bytes += out.size();
        ++writes;
    }
    bool size(int& rows, int& columns) override {
        rows = 25;
        columns = 80;
        return true;
    }
    bool resized() override { return false; }
    bool wait_resize(double) override { return false; }
};

void fill(TextScreen& screen, const std::string& title) {
    screen_color(screen, 7, 0);
    screen_locate(screen, 1, 1);
    screen_print(screen, cp437_glyph(254) + "DISC: " + title);
    screen_locate(screen, 3, 1);
    screen_print(screen, "<|" + cp437_glyph(205, 76) + "|>");
    for (int row = 4; row <= 20; ++row) {
        screen_locate(screen, row, 1);
        screen_print(screen, " " + std::to_string(row - 3) + ".  03:41 - " + title);
    }
}

// One tick: the clock on row 1, the elapsed time in block glyphs on rows 21-24.
void tick(TextScreen& screen, int n) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "05:%02d:%02d", (n / 60) % 60, n % 60);
    screen_locate(screen, 1, 73);
    screen_print(screen, clock);
    for (int row = 21; row <= 24; ++row) {
        screen_locate(screen, row, 40 + (n % 4) * 5);
        screen_print(screen, cp437_glyph(static_cast<uint8_t>(n % 2 ? 219 : 220), 4) + " ");
    }
}

void measure(const char* name, const std::string& title) {
    CountingPort port;
    TerminalScreen device(port, TERMINAL_XTERM);
    TextScreen screen;
    screen_init(screen, 25);
    fill(screen, title);
    device.present(screen);
    const size_t first = port.bytes;
    port.bytes = 0;
    constexpr int TICKS = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < TICKS; ++n) {
        tick(screen, n);
        device.present(screen);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-6s first frame %6zu bytes; per tick %6.1f bytes, %6.2f us CPU, %d writes per tick\n", name, first,
                static_cast<double>(port.bytes) / TICKS, seconds * 1e6 / TICKS, port.writes / TICKS);
}
}  // namespace

int main() {
    measure("ASCII", "Evening Songs / The Quiet Band - Live at the Old Hall 1998");
    measure("CJK",
            "\u6625\u306E\u6B4C \u301C \u591C\u660E\u3051\u524D / \u6708\u4EAE\u4EE3\u8868\u6211\u7684\u5FC3 "
            "\uD55C\uAD6D\uC5B4 \U0001F3B9 Cafe\u0301");
    return 0;
}
