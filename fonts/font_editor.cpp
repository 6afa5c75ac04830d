#include "fonts/font_editor.hpp"

#include <cstdint>
#include <string>

#include "config/settings.hpp"
#include "platform/system/cp437.hpp"
#include "core/app.hpp"
#include "core/screen_layout.hpp"
#include "fonts/big_font.hpp"
#include "platform/screen/text_screen.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/files.hpp"
#include "platform/system/places.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/input.hpp"
#include "tui/line_editor.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
constexpr int SCAN_CTRL_UP = 141, SCAN_CTRL_DOWN = 145;
constexpr int16_t CHART_FIRST = 128, CHART_LAST = 255;
constexpr int16_t WIDEST = 21;  // columns a glyph may be widened to
constexpr int NAV_ROW = 4, NAV_COLUMN = 2, INFO_COLUMN = 8, STRIP_ROW = 5;
constexpr int BRUSH_ROW = 14, CHART_ROW = 15, CHART_ROWS = 4, CHART_COLUMNS = 32, HINT_ROW = 19, NAME_ROW = 20;
constexpr int HELP_ROW = 14, HELP_COLUMN = 35;
constexpr int16_t NAME_WIDTH = 12;
constexpr const char* NAV_TARGETS = "[<>]";
constexpr const char* CHART_TITLE = "[ ][ ] ASCII Chart";
constexpr const char* HINT = "Use CTRL-CURSOR to select";
constexpr const char* SAVE_PROMPT = "Save font as: ";
constexpr const char* LOAD_PROMPT = "Font to Load? ";
constexpr const char* PROPOSED_NAME = "tunedek.fnt";
constexpr const char* KEY_HELP[] = {
    "CURSOR........Move block pointer",
    "PG-UP/DOWN....Set/Clear block",
    "ALT-LFT/RGHT..Select big chr",
    "ALT-UP/DOWN...Change width (+/-)",
    "HOME..........Set ASCII to match pointer",
    "CTRL-END......Load font",
    "END...........Save Font",
};

int16_t glyph_width(const BigFont& font, int16_t g) {
    return g >= 1 && g <= font.count ? font.width[static_cast<size_t>(g)] : 0;
}

bool pointer_on_glyph(const App& app) {
    const FontEditorState& e = app.font_editor;
    return e.pointer_column >= 1 && e.pointer_column <= glyph_width(app.font, e.glyph) && e.pointer_row >= 1 &&
           e.pointer_row <= app.font.height;
}

// Index in row text `pointer row` of the cell under the pointer; the row text is padded to
// reach it, since edited or short rows may end before the glyph does.
size_t pointer_cell(App& app) {
    const FontEditorState& e = app.font_editor;
    std::string& row = app.font.rows[static_cast<size_t>(e.pointer_row)];
    const auto index = static_cast<size_t>(app.font.start[static_cast<size_t>(e.glyph)] + e.pointer_column - 2);
    if (row.size() <= index) row.resize(index + 1, ' ');
    return index;
}

char cell_under_pointer(App& app) {
    return pointer_on_glyph(app) ? app.font.rows[static_cast<size_t>(app.font_editor.pointer_row)][pointer_cell(app)]
                                 : ' ';
}

// The brush goes into the cell under the pointer, and the change shows in every large text at
// once: the panel's large digits are drawn again with the screen.
void place_brush(App& app, char brush) {
    app.font_editor.brush = std::string(1, brush);
    if (!pointer_on_glyph(app)) return;
    app.font.rows[static_cast<size_t>(app.font_editor.pointer_row)][pointer_cell(app)] = brush;
    app.player.redraw = true;
}

int16_t wrap(int value, int first, int last) {
    if (value < first) return static_cast<int16_t>(last);
    if (value > last) return static_cast<int16_t>(first);
    return static_cast<int16_t>(value);
}

// Upper half only: stepping past either end comes round within 128..255.
int16_t chart_code_in_range(int code) {
    if (code < CHART_FIRST) code += 128;
    if (code > CHART_LAST) code -= 128;
    return static_cast<int16_t>(code);
}

// The glyph within the font, the pointer within the glyph, and the strip for the font's count.
void keep_in_range(App& app) {
    FontEditorState& e = app.font_editor;
    const BigFont& font = app.font;
    if (e.glyph > font.count) e.glyph = font.count;
    if (e.glyph < 1) e.glyph = 1;
    e.pointer_row = wrap(e.pointer_row, 1, font.height > 0 ? font.height : 1);
    const int16_t width = glyph_width(font, e.glyph);
    e.pointer_column = wrap(e.pointer_column, 1, width > 0 ? width : 1);
    if (e.strip.size() != static_cast<size_t>(font.count > 0 ? font.count : 0)) {
        e.strip.clear();
        for (int code = 32; code <= font.count + 31; ++code) e.strip += static_cast<char>(code == 127 ? ' ' : code);
    }
}

void draw_strip(App& app) {
    const FontEditorState& e = app.font_editor;
    TextScreen& screen = app.screen;
    screen_color(screen, 14, 0);
    for (int r = 0; r < app.font.height; ++r) print_at(screen, static_cast<int16_t>(STRIP_ROW + r), 1, BLANK_LINE);
    if (e.glyph < 1 || static_cast<size_t>(e.glyph) > e.strip.size()) return;
    big_text(screen, app.font, STRIP_ROW, 1, 80, -1,
             cp437_to_utf8(std::string_view(e.strip).substr(static_cast<size_t>(e.glyph - 1))));
}

// The glyph being edited goes over everything else: a glyph taller than nine rows reaches down
// into the chart, and must still show whole.
void draw_current_glyph(App& app) {
    const FontEditorState& e = app.font_editor;
    TextScreen& screen = app.screen;
    screen_color(screen, 14, 1);
    big_text(screen, app.font, STRIP_ROW, 1, 80, -1, cp437_glyph(static_cast<uint8_t>(e.glyph + 31)));
    if (pointer_on_glyph(app)) {
        screen_color(screen, 4, 3);
        screen_locate(screen, STRIP_ROW + e.pointer_row - 1, e.pointer_column);
        screen_put_char(screen, static_cast<uint8_t>(cell_under_pointer(app)));
    }
    screen_color(screen, 7, 0);
}

void draw_fixed_texts(App& app) {
    screen_color(app.screen, 11, 0);
    print_at(app.screen, NAV_ROW, NAV_COLUMN, NAV_TARGETS);
    screen_color(app.screen, 7, 0);
    print_at(app.screen, BRUSH_ROW, 1, CHART_TITLE);
    print_at(app.screen, HINT_ROW, 1, HINT);
    int row = HELP_ROW;
    for (const char* line : KEY_HELP) print_at(app.screen, static_cast<int16_t>(row++), HELP_COLUMN, line);
}

void draw_info(App& app) {
    const FontEditorState& e = app.font_editor;
    screen_color(app.screen, 7, 0);
    const int code = e.glyph + 31;
    print_at(app.screen, NAV_ROW, INFO_COLUMN,
             "Font Editor   Chr#=[" + cp437_glyph(static_cast<uint8_t>(code)) + "] ASCII=[" +
                 format_template("###", code) + "] Width=[" + number_text(glyph_width(app.font, e.glyph)) + "] ");
}

void draw_chart(App& app) {
    const FontEditorState& e = app.font_editor;
    for (int r = 0; r < CHART_ROWS; ++r) {
        screen_locate(app.screen, CHART_ROW + r, 1);
        for (int c = 0; c < CHART_COLUMNS; ++c) {
            const int code = CHART_FIRST + CHART_COLUMNS * r + c;
            if (code == e.chart_code) {
                screen_color(app.screen, 4, 3);
            } else {
                screen_color(app.screen, 14, 1);
            }
            screen_put_char(app.screen, static_cast<uint8_t>(code));
        }
    }
    screen_color(app.screen, 7, 0);
    print_at(app.screen, BRUSH_ROW, 2, cp437_to_utf8(e.brush));
}

void draw_changing_parts(App& app) {
    keep_in_range(app);
    draw_strip(app);
    draw_fixed_texts(app);
    draw_chart(app);
    draw_info(app);
    draw_current_glyph(app);
}

void draw_whole(App& app) {
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    draw_changing_parts(app);
}

// A file name typed at the bottom of the editor; false when the edit ended with Esc.
bool ask_file_name(App& app, const char* prompt, std::string& name) {
    screen_color(app.screen, 7, 0);
    line_editor(app, NAME_ROW, 1, NAME_WIDTH, prompt, name);
    screen_color(app.screen, 7, 0);
    print_at(app.screen, NAME_ROW, 1, std::string(HELP_COLUMN - 1, ' '));
    return app.editor.editor_exit == EXIT_ENTER;
}

void save_font(App& app) {
    std::string name = PROPOSED_NAME;
    if (!ask_file_name(app, SAVE_PROMPT, name)) return;
    // A bare name is a font of the user's settings, where the player looks for tunedek.fnt.
    if (name.find('/') == std::string::npos) {
        make_folder(app.settings.folder);
        name = find_file(app.settings.folder, name);
    }
    trapped(app, [&] { save_big_font(app.font, name); });
}

void load_font(App& app) {
    std::string name;
    if (!ask_file_name(app, LOAD_PROMPT, name) || name.empty()) return;
    // A bare name is looked for in the settings, and else where the user stands.
    std::string path = settings_file_path(app.settings, name);
    if (!path_present(path)) path = name;
    trapped(app, [&] { load_big_font(app.font, path); });
    keep_in_range(app);
    draw_whole(app);
    app.player.redraw = true;
}

void widen_or_narrow(App& app, int by) {
    const BigFont& font = app.font;
    const int16_t width = glyph_width(font, app.font_editor.glyph);
    // Glyph starts are 16-bit: a font whose row texts are that long cannot grow.
    const int end = font.start[static_cast<size_t>(font.count)] + font.width[static_cast<size_t>(font.count)];
    if ((by > 0 && (width >= WIDEST || end >= INT16_MAX)) || (by < 0 && width < 2)) {
        app.dev.display.bell();
        return;
    }
    change_glyph_width(app.font, app.font_editor.glyph, by);
    app.player.redraw = true;
}

// One key; false for a key the editor does not take.
bool editor_key(App& app, int key) {
    FontEditorState& e = app.font_editor;
    switch (key) {
        case SCAN_UP:
            --e.pointer_row;
            return true;
        case SCAN_DOWN:
            ++e.pointer_row;
            return true;
        case SCAN_LEFT:
            --e.pointer_column;
            return true;
        case SCAN_RIGHT:
            ++e.pointer_column;
            return true;
        case SCAN_PAGE_UP:
            place_brush(app, static_cast<char>(e.chart_code));
            return true;
        case SCAN_PAGE_DOWN:
            place_brush(app, ' ');
            return true;
        case SCAN_HOME:
            e.chart_code = chart_code_in_range(static_cast<uint8_t>(cell_under_pointer(app)));
            return true;
        // The keyboard sends Ctrl-Left, Ctrl-Right and Ctrl-End as their own codes; Delete and
        // Shift-F1/F2 (83..85) stay keys the editor does not take.
        case SCAN_CTRL_LEFT:
            e.chart_code = chart_code_in_range(e.chart_code - 1);
            return true;
        case SCAN_CTRL_RIGHT:
            e.chart_code = chart_code_in_range(e.chart_code + 1);
            return true;
        case SCAN_CTRL_UP:
            e.chart_code = chart_code_in_range(e.chart_code - 32);
            return true;
        case SCAN_CTRL_DOWN:
            e.chart_code = chart_code_in_range(e.chart_code + 32);
            return true;
        case SCAN_ALT_LEFT:
            if (e.glyph > 1) --e.glyph;
            return true;
        case SCAN_ALT_RIGHT:
            if (e.glyph < app.font.count) ++e.glyph;
            return true;
        case SCAN_ALT_UP:
            widen_or_narrow(app, 1);
            return true;
        case SCAN_ALT_DOWN:
            widen_or_narrow(app, -1);
            return true;
        case SCAN_END:
            save_font(app);
            return true;
        case SCAN_CTRL_END:
            load_font(app);
            return true;
        default:
            return false;
    }
}

void editor_click(App& app) {
    FontEditorState& e = app.font_editor;
    const int row = app.player.mouse_row, column = app.player.mouse_column;
    if (row == NAV_ROW) {
        if (column == NAV_COLUMN) e.glyph = 2;
        if (column == NAV_COLUMN + 1) --e.glyph;
        if (column == NAV_COLUMN + 2) ++e.glyph;
        if (column == NAV_COLUMN + 3) e.glyph = app.font.count;
    } else if (row >= STRIP_ROW && row < STRIP_ROW + app.font.height) {
        if (column >= 1 && column <= glyph_width(app.font, e.glyph)) {
            e.pointer_row = static_cast<int16_t>(row - STRIP_ROW + 1);
            e.pointer_column = static_cast<int16_t>(column);
        }
    } else if (row >= BRUSH_ROW && row < CHART_ROW + CHART_ROWS && column >= 1 && column <= CHART_COLUMNS) {
        place_brush(app, static_cast<char>(screen_cell(app.screen, row, column, app.screen.active_page).code()));
    }
}
}  // namespace

void change_glyph_width(BigFont& font, int16_t glyph, int by) {
    if (glyph < 1 || glyph > font.count) return;
    const auto g = static_cast<size_t>(glyph);
    const auto after = static_cast<size_t>(font.start[g] + font.width[g] - 1);  // 0-based, just past the glyph
    if (by < 0 && font.width[g] < 1) return;
    for (int r = 1; r <= font.height; ++r) {
        std::string& row = font.rows[static_cast<size_t>(r)];
        if (row.size() < after) row.resize(after, ' ');
        if (by > 0) {
            row.insert(after, 1, ' ');
        } else {
            row.erase(after - 1, 1);
        }
    }
    font.width[g] = static_cast<int16_t>(font.width[g] + by);
    for (int16_t k = static_cast<int16_t>(glyph + 1); k <= font.count; ++k)
        font.start[static_cast<size_t>(k)] = static_cast<int16_t>(font.start[static_cast<size_t>(k)] + by);
}

void font_editor(App& app, int event) {
    FontEditorState& e = app.font_editor;
    switch (event) {
        case FONT_EDITOR_INIT:
            e.glyph = 2;
            e.pointer_row = 1;
            e.pointer_column = 1;
            e.chart_code = CHART_FIRST;
            e.strip.clear();
            keep_in_range(app);
            app.player.redraw = true;
            return;
        case FONT_EDITOR_DRAW:
            draw_whole(app);
            return;
        case FONT_EDITOR_CLICK:
            editor_click(app);
            draw_changing_parts(app);
            return;
        default:
            if (!editor_key(app, event)) {
                app.player.redraw = false;
                return;
            }
            draw_changing_parts(app);
            return;
    }
}
