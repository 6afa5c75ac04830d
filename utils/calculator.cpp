#include "utils/calculator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr const char* TITLE = "Calculator";
constexpr const char* HINT = "Enter Num, Opr (+-*/=), SPACE=±, BKSPC=Erase Digit. ESC when done!";
constexpr int HINT_ROW = 20, NUMBER_ROW = 12, NUMBER_COLUMN = 1, NUMBER_RIGHT = 80;
constexpr int KEY_COLOUR = 2;
constexpr size_t ENTRY_DIGITS = 8;
constexpr char KEY_BACKSPACE = 8, KEY_ESC = 27;
constexpr int SINGLE_DIGITS = 7, DOUBLE_DIGITS = 16;

float entry_value(const std::string& entry) { return static_cast<float>(numeric_value(entry)); }

void draw_number(App& app, const std::string& text) {
    big_text(app.screen, app.font, NUMBER_ROW, NUMBER_COLUMN, NUMBER_RIGHT, 0, text);
}

void show_entry(App& app) {
    std::string& entry = app.calculator.entry;
    if (!entry.empty() && entry[0] == ' ') entry.erase(0, 1);
    if (!entry.empty() && entry[0] == '0') entry.erase(0, 1);
    draw_number(app, entry);
}

void apply(App& app, const std::string& new_operator) {
    CalculatorState& c = app.calculator;
    // An operator pressed twice works on the result.
    if (c.entry.empty()) c.entry = single_text(c.result);
    const float x = entry_value(c.entry);
    float result = c.result;
    if (c.pending_operator.empty()) {
        result = x;
    } else if (c.pending_operator == "+") {
        result = x + c.operand;
    } else if (c.pending_operator == "-") {
        result = c.operand - x;
    } else if (c.pending_operator == "*") {
        result = x * c.operand;
    } else if ((c.pending_operator == "/" || c.pending_operator == "\\") && x != 0) {
        result = c.operand / x;
    }
    // A result beyond single precision keeps the one before, as a division by zero does.
    if (std::isfinite(result)) {
        c.result = result;
    } else {
        app.dev.display.bell();
    }
    draw_number(app, single_text(c.result));
    c.operand = c.result;
    c.pending_operator = new_operator;
    c.entry.clear();
}

void equals(App& app) {
    apply(app, "=");
    draw_number(app, single_text(app.calculator.result));
    // A number typed next starts a new calculation.
    app.calculator.pending_operator.clear();
}
}  // namespace

std::string basic_number_text(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) return " 0";
    const std::string sign = value < 0 ? "-" : " ";
    char scaled[64];
    std::snprintf(scaled, sizeof scaled, "%.*e", digits - 1, std::fabs(value));
    // "d.ddddde+XX": the significant digits without the point, and the power of ten.
    const std::string text = scaled;
    const size_t e_at = text.find('e');
    std::string mantissa = text.substr(0, e_at);
    if (mantissa.size() > 1) mantissa.erase(1, 1);
    const int exponent = std::atoi(text.c_str() + e_at + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    const int n = static_cast<int>(mantissa.size());
    if (exponent >= 0 && exponent < digits) {
        std::string whole = mantissa.substr(0, std::min(n, exponent + 1));
        whole.resize(static_cast<size_t>(exponent + 1), '0');
        const std::string fraction = n > exponent + 1 ? mantissa.substr(static_cast<size_t>(exponent + 1)) : "";
        return sign + whole + (fraction.empty() ? "" : "." + fraction);
    }
    if (exponent < 0 && -exponent - 1 + n <= digits)
        return sign + "." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + mantissa.substr(0, 1) + (n > 1 ? "." + mantissa.substr(1) : "") + power;
}

std::string single_text(float value) { return basic_number_text(value, SINGLE_DIGITS); }
std::string double_text(double value) { return basic_number_text(value, DOUBLE_DIGITS); }

bool calculator_key(App& app, const std::string& key) {
    CalculatorState& c = app.calculator;
    if (key.size() != 1) return true;
    screen_foreground(app.screen, KEY_COLOUR);
    const char k = to_upper(key)[0];
    switch (k) {
        case '.':
            if (c.entry.find('.') != std::string::npos) {
                app.dev.display.bell();
                break;
            }
            c.entry += k;
            show_entry(app);
            break;
        case '+':
        case '-':
        case '*':
        case '/':
        case '\\':
            apply(app, std::string(1, k));
            break;
        case '=':
            equals(app);
            break;
        case ' ':
            c.entry = double_text(-numeric_value(c.entry));
            show_entry(app);
            break;
        case 'M':
            // With nothing typed, the result on display is what is kept.
            c.memory = c.entry.empty() ? c.result : entry_value(c.entry);
            break;
        case 'R':
            c.entry = single_text(c.memory);
            show_entry(app);
            break;
        case KEY_BACKSPACE:
            if (!c.entry.empty()) c.entry.pop_back();
            show_entry(app);
            break;
        case KEY_ESC:
            return false;
        default:
            if (k < '0' || k > '9') break;
            if (c.entry.size() >= ENTRY_DIGITS) {
                app.dev.display.bell();
                break;
            }
            c.entry += k;
            show_entry(app);
            break;
    }
    return true;
}

void calculator(App& app) {
    clear_work_area(app.screen, app.layout, app.font, app.player, TITLE);
    equals(app);
    print_at(app.screen, HINT_ROW, 0, HINT);
    while (true) {
        const std::string key = poll_key(app);
        pass_status(app);
        if (key.empty()) {
            idle_wait(app, PASS_WAIT_SECONDS);
            continue;
        }
        if (!calculator_key(app, key)) break;
    }
    screen_color(app.screen, 7, 0);
}
