#pragma once
// Shows the TextScreen on a terminal: each present() sends only the cells that changed since
// the last one, with cursor moves and colours, in one write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen_device.hpp"
#include "platform/system/terminal_session.hpp"

// What the renderer needs of a terminal: a place to write, its size, and word of size changes.
class TerminalPort {
public:
    virtual ~TerminalPort() = default;
    virtual void write(std::string_view bytes) = 0;
    // False when the size cannot be read (not a terminal).
    virtual bool size(int& rows, int& columns) = 0;
    // True once after each size change.
    virtual bool resized() = 0;
    // Waits up to `seconds` for a size change; true when one came.
    virtual bool wait_resize(double seconds) = 0;
    // Monotonic seconds, for blinking where the terminal cannot.
    virtual double now();
};

// A terminal on a file descriptor, its size changes reported through the session's watch.
class FdTerminalPort final : public TerminalPort {
public:
    FdTerminalPort(int fd, ResizeWatch* watch) : fd_(fd), watch_(watch) {}
    void write(std::string_view bytes) override;
    bool size(int& rows, int& columns) override;
    bool resized() override;
    bool wait_resize(double seconds) override;

private:
    int fd_;
    ResizeWatch* watch_;
};

// DOS colour 0..15 as the SGR number for a foreground (30-37, 90-97) or a background (40-47).
int ansi_foreground(int dos_color);
int ansi_background(int dos_color);
// "Tunedek needs a terminal of at least 80 x 25 (this one is 72 x 20)."
std::string too_small_message(int needed_rows, int rows, int columns);

// Half a blink: the VGA shows and hides blinking text every 16 frames of 70 Hz.
constexpr double BLINK_PHASE_SECONDS = 16.0 / 70.0;

class TerminalScreen final : public ScreenDevice {
public:
    // `terminal` picks the console's own cursor-shape sequence. Where the terminal does not
    // blink (`terminal_blinks`), blinking text is shown and hidden by hand.
    TerminalScreen(TerminalPort& port, TerminalKind terminal, bool terminal_blinks = true);
    void present(const TextScreen& screen) override;
    bool request_rows(int16_t rows) override;
    int16_t device_rows() const override { return static_cast<int16_t>(rows_); }
    int16_t device_columns() const override { return static_cast<int16_t>(columns_); }
    void invalidate() override;
    void bell() override;
    double redraw_due_in() const override;

private:
    void read_size();
    void show_too_small(int needed_rows);
    void move_to(std::string& out, int row, int column);
    void set_attribute(std::string& out, uint8_t attr);
    // The cell as the terminal is to show it at this moment.
    Cell shown(const Cell& cell) const;

    TerminalPort& port_;
    bool linux_console_;
    bool blink_by_hand_;
    bool blink_visible_ = true;  // the phase of a blink done by hand
    bool blinking_shown_ = false;  // the last present showed a blinking cell
    int rows_ = 25;
    int columns_ = 80;

    // What the terminal shows, as far as we sent it.
    bool valid_ = false;
    std::vector<Cell> sent_;
    int sent_rows_ = 0;
    int sent_page_ = -1;
    std::vector<uint32_t> looked_at_;  // the page's row write counts when last compared
    int attr_ = -1;  // -1 unknown
    int at_row_ = -1, at_column_ = -1;  // the terminal's cursor; -1 unknown
    int cursor_visible_ = -1;
    int cursor_shape_ = -1;
    bool too_small_shown_ = false;
    std::string out_, gap_;  // present's buffers
};
