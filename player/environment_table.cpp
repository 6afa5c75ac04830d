#include "player/environment_table.hpp"

namespace {
constexpr size_t HELP_WIDTH = 79, HELP_INDENT = 6;

void add_wrapped(std::string& out, std::string_view text) {
    size_t column = HELP_INDENT;
    out.append(HELP_INDENT, ' ');
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (column > HELP_INDENT && column + 1 + word.size() > HELP_WIDTH) {
            out += "\n";
            out.append(HELP_INDENT, ' ');
            column = HELP_INDENT;
        } else if (column > HELP_INDENT) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    out += "\n";
}
}  // namespace

std::string environment_help_text() {
    std::string out;
    for (const EnvironmentVariable& v : ENVIRONMENT_VARIABLES) {
        out += "  ";
        out += v.names;
        out += "\n";
        add_wrapped(out, std::string(v.meaning) + " (unset: " + std::string(v.unset) + ")");
    }
    return out;
}
