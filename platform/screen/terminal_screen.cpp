#include "platform/screen/terminal_screen.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>


namespace {

// ANSI numbers colours red-green-blue, DOS blue-green-red.
constexpr int ANSI_ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr double ROWS_REQUEST_WAIT_SECONDS = 0.3;

// Enough for a distance within an 80-column row; used to price a cursor move.
int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The glyphs with no foreground pixels: a blank, a no-break space, the right half of a wide one.
bool shows_no_glyph(const Cell& cell) {
    return cell.glyph().empty() || cell.glyph() == " " || cell.glyph() == "\xC2\xA0";
}

// Terminals agree on the width of a single narrow or East Asian wide character; for a cluster
// of several code points or an emoji some count otherwise, so the next write moves absolutely.
bool width_is_certain(const Cell& cell) {
    const auto lead = static_cast<unsigned char>(cell.text[0]);
    if (cell.size == 1 || lead < 0xE0) return cell.size <= 2;
    return cell.size == 3;
}

}  // namespace

int ansi_foreground(int dos_color) {
    // Bit 3 is the bright bit. Colour 12 gives 90 + ANSI_ORDER[4] = 91, colour 1 gives 30 + 4 =
    // 34.
    const int base = (dos_color & 8) ? 90 : 30;
    return base + ANSI_ORDER[dos_color & 7];
}

int ansi_background(int dos_color) { return 40 + ANSI_ORDER[dos_color & 7]; }

std::string too_small_message(int needed_rows, int rows, int columns) {
    return "Tunedek needs a terminal of at least " + std::to_string(SCREEN_COLUMNS) + " x " +
           std::to_string(needed_rows) + " (this one is " + std::to_string(columns) + " x " +
           std::to_string(rows) + ").";
}

double TerminalPort::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FdTerminalPort::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
        } else if (n < 0 && errno == EIO) {
            terminal_gone();
            return;
        } else {
            return;  // a terminal that cannot be written to shows nothing; the player goes on
        }
    }
}

bool FdTerminalPort::size(int& rows, int& columns) {
    winsize ws{};
    // A size of zero counts as unreadable, so the caller falls back on its own figures; rows and
    // columns are left untouched on failure.
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    columns = ws.ws_col;
    return true;
}

bool FdTerminalPort::resized() {
    if (!watch_ || !resize_seen(*watch_)) return false;
    watch_->pending = false;
    return true;
}

bool FdTerminalPort::wait_resize(double seconds) {
    if (!watch_ || watch_->fd < 0) return false;
    // A change already marked pending needs no waiting.
    if (!watch_->pending) {
        pollfd p{watch_->fd, POLLIN, 0};
        // Rounded to the nearest millisecond, 0.3 giving 300. Negative times become 0, because
        // poll() takes a negative timeout as waiting for ever.
        const int ms = static_cast<int>(std::max(0.0, seconds) * 1000 + 0.5);
        // An interrupted wait still goes on to resized(), since the signal may be the one that
        // announced the new size.
        if (::poll(&p, 1, ms) < 0 && errno != EINTR) return false;
    }
    return resized();
}

TerminalScreen::TerminalScreen(TerminalPort& port, TerminalKind terminal, bool terminal_blinks)
    : port_(port),
      linux_console_(terminal == TERMINAL_LINUX_CONSOLE),
      blink_by_hand_(terminal == TERMINAL_RXVT || !terminal_blinks) {
    read_size();
}

Cell TerminalScreen::shown(const Cell& cell) const {
    if (!(cell.attr & 0x80)) return cell;
    const auto steady = static_cast<uint8_t>(cell.attr & 0x7F);
    // On the PC blink shows and hides the glyph only, so a blinking blank shows nothing.
    Cell steady_cell = cell;
    steady_cell.attr = steady;
    if (shows_no_glyph(cell) || (blink_by_hand_ && blink_visible_)) return steady_cell;
    if (!blink_by_hand_) return cell;
    steady_cell.attr = static_cast<uint8_t>((steady & 0x70) | ((steady >> 4) & 7));  // in its background
    return steady_cell;
}

void TerminalScreen::read_size() {
    int rows = 0, columns = 0;
    if (port_.size(rows, columns)) {
        rows_ = rows;
        columns_ = columns;
    } else {
        // Not a terminal we can measure: take it to be as large as any screen mode.
        rows_ = 50;
        columns_ = SCREEN_COLUMNS;
    }
}

// Sets each remembered item to a value that matches no real state, so the next present() clears
// the terminal and sends everything again. The row counts can stay, because a full redraw does not
// consult them.
void TerminalScreen::invalidate() {
    valid_ = false;
    attr_ = -1;
    at_row_ = at_column_ = -1;
    cursor_visible_ = -1;
    cursor_shape_ = -1;
    too_small_shown_ = false;
}

// Seconds until the phase next turns, or -1 when no timed redraw is needed. A cycle is 32/70 s,
// about 0.457: at phase 0.1 some 0.129 s are left, at 0.3 some 0.157 s.
double TerminalScreen::redraw_due_in() const {
    if (!blink_by_hand_ || !blinking_shown_) return -1;
    const double phase = std::fmod(port_.now(), 2 * BLINK_PHASE_SECONDS);
    return (phase < BLINK_PHASE_SECONDS ? BLINK_PHASE_SECONDS : 2 * BLINK_PHASE_SECONDS) - phase;
}

void TerminalScreen::bell() { port_.write("\a"); }

void TerminalScreen::move_to(std::string& out, int row, int column) {
    if (at_row_ == row && at_column_ == column) return;
    if (at_row_ == row && at_column_ > 0 && column > at_column_) {
        const int n = column - at_column_;
        out += n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
    } else if (at_row_ == row) {
        out += "\x1b[" + std::to_string(column) + "G";
    } else if (row == 1 && column == 1) {
        out += "\x1b[H";
    } else {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    at_row_ = row;
    at_column_ = column;
}

// Sends only the parts that differ from the last attribute. From 07h to 1Fh that is ESC[97;44m,
// with no word about blink.
void TerminalScreen::set_attribute(std::string& out, uint8_t attr) {
    if (attr_ == attr) return;
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool blink = attr & 0x80;
    std::string sgr;
    auto add = [&sgr](int code) {
        if (!sgr.empty()) sgr += ';';
        sgr += std::to_string(code);
    };
    // With the terminal's colours unknown, a reset comes first, which also ends a blink left on,
    // and both colours are stated.
    if (attr_ < 0) {
        add(0);
        add(ansi_foreground(fg));
        add(ansi_background(bg));
        if (blink) add(5);
    } else {
        if ((attr_ & 15) != fg) add(ansi_foreground(fg));
        if (((attr_ >> 4) & 7) != bg) add(ansi_background(bg));
        if (((attr_ & 0x80) != 0) != blink) add(blink ? 5 : 25);
    }
    // The list cannot be empty here: the three parts cover all eight bits and the attributes
    // differ. An empty one would reset the colours.
    out += "\x1b[" + sgr + "m";
    attr_ = attr;
}

void TerminalScreen::show_too_small(int needed_rows) {
    if (too_small_shown_) return;
    std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    // Broken into lines at blanks, since the terminal does not wrap for us.
    const std::string text = too_small_message(needed_rows, rows_, columns_);
    std::string line;
    int row = 1;
    size_t start = 0;
    // Places the collected line on its own row, cut to the width; lines that would fall below the
    // bottom are dropped.
    auto flush = [&] {
        if (line.empty() || row > rows_) return;
        out += "\x1b[" + std::to_string(row) + ";1H" + line.substr(0, static_cast<size_t>(columns_));
        ++row;
        line.clear();
    };
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the blank between words. At 20 columns "Tunedek needs a" (15) and "terminal"
        // (8) would make 24, so the line is sent first.
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns_) flush();
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    flush();
    port_.write(out);
    // Has to come before the two assignments below, since it resets both. The cursor is known to
    // be hidden because the string above hid it.
    invalidate();
    too_small_shown_ = true;
    cursor_visible_ = 0;
}

void TerminalScreen::present(const TextScreen& screen) {
    if (port_.resized()) {
        read_size();
        invalidate();
    }
    const int rows = screen.rows;
    if (columns_ < SCREEN_COLUMNS || rows_ < rows) {
        show_too_small(rows);
        return;
    }
    too_small_shown_ = false;
    const size_t visible = static_cast<size_t>(screen.visible_page & 1);
    const std::vector<Cell>& page = screen.pages[visible];
    const std::vector<uint32_t>& writes = screen.row_writes[visible];
    // Blinking by hand shows blinking cells anew at each change of phase, written or not.
    bool blink_turned = false;
    if (blink_by_hand_) {
        const bool visible_now = std::fmod(port_.now(), 2 * BLINK_PHASE_SECONDS) < BLINK_PHASE_SECONDS;
        blink_turned = visible_now != blink_visible_;
        blink_visible_ = visible_now;
        blinking_shown_ = std::any_of(page.begin(), page.end(), [](const Cell& c) { return (c.attr & 0x80) != 0; });
    }
    // Kept from present to present, so a pass that sends a few cells allocates nothing.
    std::string& out = out_;
    out.clear();
    bool full = false;
    // Another page shown, or counts we did not see: every row is compared.
    if (sent_page_ != static_cast<int>(visible) || looked_at_.size() != writes.size()) {
        looked_at_.assign(static_cast<size_t>(rows), 0);
        for (size_t r = 0; r < looked_at_.size() && r < writes.size(); ++r) looked_at_[r] = writes[r] - 1;
        sent_page_ = static_cast<int>(visible);
    }
    if (!valid_ || sent_rows_ != rows || sent_.size() != page.size()) {
        // Black background outside the 80 columns too, as on the PC whatever the terminal's theme.
        out += "\x1b[0;37;40m\x1b[2J";
        attr_ = 0x07;
        at_row_ = at_column_ = -1;
        sent_ = page;
        sent_rows_ = rows;
        valid_ = true;
        full = true;
    }
    for (int r = 0; r < rows; ++r) {
        // A row nobody wrote since it was last compared is as it was sent.
        const size_t row = static_cast<size_t>(r);
        if (row < writes.size()) {
            if (!full && !blink_turned && writes[row] == looked_at_[row]) continue;
            looked_at_[row] = writes[row];
        }
        // Written is not changed: the frame tick rewrites its row every pass and changes two
        // cells of it, so only the span between the first and the last changed cell is looked at.
        const size_t row_at = row * SCREEN_COLUMNS;
        if (row_at >= page.size()) break;
        int first = 0, last = SCREEN_COLUMNS - 1;
        if (!full && !blink_by_hand_ && row_at + SCREEN_COLUMNS <= page.size()) {
            const Cell* now = page.data() + row_at;
            const Cell* before = sent_.data() + row_at;
            while (first < SCREEN_COLUMNS && now[first] == before[first]) ++first;
            if (first == SCREEN_COLUMNS) continue;
            while (last > first && now[last] == before[last]) --last;
        }
        for (int c = first; c <= last; ++c) {
            const size_t at = row_at + static_cast<size_t>(c);
            if (at >= page.size()) break;
            // Only a blinking cell looks other than it is held.
            if (!full && !(page[at].attr & 0x80) && page[at] == sent_[at]) continue;
            Cell cell = shown(page[at]);
            if (!full && cell == sent_[at]) continue;
            int column = c;
            if (cell.width == CELL_RIGHT_HALF) {
                // A changed right half is sent as the whole wide character, from its left half.
                sent_[at] = cell;
                if (c == 0 || page[at - 1].width != CELL_WIDE) continue;
                column = c - 1;
                cell = shown(page[at - 1]);
            }
            const size_t cell_at = row_at + static_cast<size_t>(column);
            // A short run of unchanged cells in the current colours costs less sent again than a move.
            if (at_row_ == r + 1 && at_column_ > 0 && at_column_ < column + 1) {
                std::string& gap = gap_;
                gap.clear();
                bool same_colours = true;
                for (int g = at_column_ - 1; g < column && same_colours; ++g) {
                    const Cell skipped = shown(page[row_at + static_cast<size_t>(g)]);
                    same_colours = skipped.attr == attr_ && skipped.width == CELL_NARROW && width_is_certain(skipped);
                    gap += skipped.glyph();
                }
                const int n = column + 1 - at_column_;
                const size_t move_cost = n == 1 ? 3 : 3 + static_cast<size_t>(digits(n));
                if (same_colours && gap.size() <= move_cost) {
                    out += gap;
                    at_column_ = column + 1;
                }
            }
            move_to(out, r + 1, column + 1);
            set_attribute(out, cell.attr);
            out += cell.glyph();
            sent_[cell_at] = cell;
            const int width = cell.width == CELL_WIDE && column + 1 < SCREEN_COLUMNS ? 2 : 1;
            if (width == 2) sent_[cell_at + 1] = shown(page[cell_at + 1]);
            c = column + width - 1;
            // Past the last column the cursor stays put or goes on, by terminal: take it as unknown.
            at_column_ = column + width + 1 > SCREEN_COLUMNS ? -1 : column + width + 1;
            if (at_column_ < 0) at_row_ = -1;
            else if (!width_is_certain(cell)) at_column_ = -1;
        }
    }
    if (screen.cursor_visible) {
        if (cursor_shape_ != screen.cursor_shape) {
            const bool block = screen.cursor_shape == CURSOR_BLOCK;
            if (linux_console_) out += block ? "\x1b[?6c" : "\x1b[?2c";
            else out += block ? "\x1b[2 q" : "\x1b[4 q";
            cursor_shape_ = screen.cursor_shape;
        }
        move_to(out, std::clamp<int>(screen.cursor_row, 1, rows),
                std::clamp<int>(screen.cursor_column, 1, SCREEN_COLUMNS));
        if (cursor_visible_ != 1) {
            out += "\x1b[?25h";
            cursor_visible_ = 1;
        }
    } else if (cursor_visible_ != 0) {
        out += "\x1b[?25l";
        cursor_visible_ = 0;
    }
    if (!out.empty()) port_.write(out);
}

// Asks the terminal to grow and waits briefly, since it may refuse or ignore the request. For 50
// rows it sends ESC[8;50;t, or ESC[8;50;80t when the terminal is narrower than 80. The answer
// rests on the size measured, not on the request.
bool TerminalScreen::request_rows(int16_t rows) {
    if (port_.resized()) {
        read_size();
        invalidate();
    }
    if (rows_ >= rows) return true;
    // xterm's window-size request; the width is kept unless it is too narrow.
    port_.write("\x1b[8;" + std::to_string(rows) + ";" + (columns_ < SCREEN_COLUMNS ? "80" : "") + "t");
    // One deadline for the whole wait: a resize that is still too small does not start the time
    // again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(ROWS_REQUEST_WAIT_SECONDS);
    while (true) {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !port_.wait_resize(left)) break;
        read_size();
        invalidate();
        if (rows_ >= rows) return true;
    }
    return rows_ >= rows;
}
