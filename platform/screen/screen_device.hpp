#pragma once
// What shows a TextScreen: the terminal renderer in the program, a headless device in tests.
#include "platform/screen/text_screen.hpp"

class ScreenDevice {
public:
    virtual ~ScreenDevice() = default;
    // Shows the visible page and the cursor; sends only what changed since the last call.
    virtual void present(const TextScreen& screen) = 0;
    // Asks for a screen of `rows` rows; true when the device can now show that many.
    virtual bool request_rows(int16_t rows) = 0;
    // The size the device has now (rows, columns).
    virtual int16_t device_rows() const = 0;
    virtual int16_t device_columns() const = 0;
    // Forgets what was sent, so the next present() repaints everything.
    virtual void invalidate() = 0;
    // The terminal's bell.
    virtual void bell() = 0;
    // How soon the screen as last presented must be presented again though nothing was written
    // (a blink the device draws by hand), in seconds; -1 when it need not.
    virtual double redraw_due_in() const { return -1; }
};

// A device that shows nothing: tests read the TextScreen cell by cell instead.
class HeadlessScreen final : public ScreenDevice {
public:
    int16_t rows_available = 50;
    int16_t columns_available = 80;
    int presents = 0;
    int bells = 0;
    void present(const TextScreen&) override { ++presents; }
    bool request_rows(int16_t rows) override { return rows <= rows_available; }
    int16_t device_rows() const override { return rows_available; }
    int16_t device_columns() const override { return columns_available; }
    void invalidate() override {}
    void bell() override { ++bells; }
};
