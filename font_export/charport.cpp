#include "font_export/charport.hpp"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/big_font.hpp"
#include "font_export/character_set.hpp"
#include "font_export/conversion.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"
#include "tui/error_trap.hpp"
#include "tui/text.hpp"

namespace {
constexpr const char* TITLE = "Text-mode Font Exporter V1.1  (c) the Tunedek developers";
constexpr const char* FOR_PLAYER = "(For Tunedek 1.29 or higher)";
constexpr const char* SELECT_FONT = "Select a font; VGA (8 or 16) or EGA (14) pixels tall";
constexpr const char* SELECT_SET = "Export (N)ormal, (H)alf-block, or (T)unedek character set?";
constexpr const char* RECOMMENDED = "** Values in brackets () are recommended values! **";
constexpr const char* RANGE = "Enter character range to export (0 to 255):";
constexpr const char* FONT_NAME = "Enter Font name   : ";
constexpr const char* INVALID_ENTRY = "invalid entry.";
constexpr const char* HEIGHT_RANGE = "Must be 1 to 16!";
constexpr const char* TOO_MANY = "At most 224 characters fit in a big font!";
constexpr const char* CREATED = " has been created!";
constexpr const char* NAMING_COMMENT = "; Big font for the Tunedek player made by charport from a console font";
constexpr const char* PLAIN_TAIL = ",,";
constexpr const char* TUNEDEK_TAIL = ",xkwfnt16.com,xkwfnt8.com";
constexpr int RULE_CHARACTER = 205;

struct Dialogue {
    std::istream& in;
    std::ostream& out;
    bool echo;
};

std::string trimmed(std::string text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of answer; the end of the input is an empty answer, so a short pipe ends the
// dialogue instead of hanging it.
std::string read_answer(Dialogue& d) {
    std::string line;
    if (!std::getline(d.in, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (d.echo) d.out << line << '\n';
    d.out.flush();
    return trimmed(line);
}

std::string ask(Dialogue& d, std::string_view prompt) {
    d.out << prompt << "? " << std::flush;
    return read_answer(d);
}

std::string ask_upper(Dialogue& d, std::string_view prompt) { return to_upper(ask(d, prompt)); }

// A whole number; an empty answer, or one that is no number, gives 0.
int ask_number(Dialogue& d, std::string_view prompt) {
    const double value = std::clamp(numeric_value(ask(d, prompt)), -1e9, 1e9);
    return static_cast<int>(round_half_even(value));
}

std::string comment_text(int code) {
    std::string text = "; ASCII " + std::to_string(code);
    // A double quote or a comma would break the font file's field rules.
    if (code >= 32 && code <= 126 && code != '"' && code != ',')
        text += " - " + std::string(1, static_cast<char>(code));
    return text;
}

struct Answers {
    int size = 0;
    char set_kind = 0;
    bool comments = false;
    int first = 0, last = 0;
    bool exporting = false;
    std::string file_name;
    int first_row = 0;
    int height = 0;
};

GlyphRows glyph(const CharacterSet& set, const Answers& a, int code) {
    return convert_glyph(pixel_rows(set, code), a.size, a.set_kind, a.first_row);
}

void display(std::ostream& out, const CharacterSet& set, const Answers& a) {
    for (int code = a.first; code <= a.last; ++code) {
        const GlyphRows rows = glyph(set, a, code);
        // The comment starts the glyph's first line.
        if (a.comments) out << comment_text(code);
        for (int r = 1; r <= a.height; ++r) out << cp437_to_utf8(rows[static_cast<size_t>(r)]) << '\n';
    }
    out.flush();
}

std::vector<std::string> font_lines(const CharacterSet& set, const Answers& a) {
    std::vector<std::string> lines;
    lines.push_back(number_text(a.height) + "," + number_text(a.last - a.first + 1) +
                    (a.set_kind == SET_TUNEDEK ? TUNEDEK_TAIL : PLAIN_TAIL));
    lines.push_back(NAMING_COMMENT);
    for (int code = a.first; code <= a.last; ++code) {
        const GlyphRows rows = glyph(set, a, code);
        if (a.comments) lines.push_back(comment_text(code));
        for (int r = 1; r <= a.height; ++r) lines.push_back("\"" + cp437_to_utf8(rows[static_cast<size_t>(r)]) + "\"");
    }
    return lines;
}

void print_title(std::ostream& out) {
    out << TITLE << '\n' << FOR_PLAYER << '\n';
    out << cp437_to_utf8(std::string(80, static_cast<char>(RULE_CHARACTER))) << "\n\n";
    out << SELECT_FONT << '\n';
}
}  // namespace

int charport(std::istream& in, std::ostream& out, std::ostream& err, const CharportSetup& setup) {
    Dialogue d{in, out, setup.echo_answers};
    Answers a;
    print_title(out);
    a.size = ask_number(d, "Which font (8/14/16)");
    if (a.size != 8 && a.size != 14 && a.size != 16) {
        out << INVALID_ENTRY << '\n';
        return 1;
    }
    // The glyphs are read as soon as their size is known, so a font that cannot serve ends the
    // dialogue before the rest is asked.
    CharacterSet set;
    std::string problem;
    const std::string font_file = setup.font_file.empty() ? default_font_file(a.size) : setup.font_file;
    if (!load_character_set(font_file, a.size, set, problem)) {
        err << "charport: " << problem << '\n';
        return 1;
    }

    out << '\n' << SELECT_SET << '\n';
    const std::string kind = ask_upper(d, "Which set (N/H/T)");
    if (kind.size() != 1 || std::string_view("NHT").find(kind[0]) == std::string_view::npos) return 1;
    a.set_kind = kind[0];

    out << '\n';
    a.comments = ask_upper(d, "Do you want to add a comment for each character (Y/N)") == "Y";

    out << '\n' << RECOMMENDED << "\n\n" << RANGE << '\n';
    a.first = ask_number(d, "From (32):");
    a.last = ask_number(d, "To  (126):");
    if (a.first < 0 || a.last > 255 || a.first > a.last) {
        out << INVALID_ENTRY << '\n';
        return 1;
    }

    out << '\n';
    const std::string target = ask_upper(d, "Do you want to (D)isplay or (E)xport (D/E)");
    if (target != "D" && target != "E") {
        out << INVALID_ENTRY << '\n';
        return 1;
    }
    a.exporting = target == "E";
    // The player maps the glyphs to the codes from 32 on and takes at most 224 of them.
    if (a.exporting && a.last - a.first + 1 > MAX_FONT_GLYPHS) {
        out << TOO_MANY << '\n';
        return 1;
    }
    if (a.exporting) {
        out << FONT_NAME << std::flush;
        a.file_name = read_answer(d);
        if (a.file_name.empty()) return 1;
    }

    a.first_row = ask_number(d, "First scanline (1)");
    a.height = ask_number(d, "Font Height    (5)");
    if (a.height < 1 || a.height > MAX_OUTPUT_ROWS) {
        out << HEIGHT_RANGE << '\n';
        return 1;
    }

    if (!a.exporting) {
        display(out, set, a);
        return 0;
    }
    try {
        write_text_lines(a.file_name, font_lines(set, a));
    } catch (const TrapError& error) {
        err << "charport: cannot write " << a.file_name << " (" << error_text(error.number, error.location) << ")\n";
        return 1;
    }
    out << a.file_name << CREATED << '\n';
    return 0;
}
