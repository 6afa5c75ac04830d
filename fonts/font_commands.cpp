#include "fonts/font_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "platform/system/files.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace fs = std::filesystem;

namespace {
// One entry a line: the font's path, a tab, the command.
constexpr char FIELD_SEPARATOR = '\t';
constexpr size_t QUESTION_WIDTH = 76;

std::string absolute_path(const std::string& path) {
    std::error_code error;
    const fs::path whole = fs::absolute(path, error);
    if (error) return path;
    const fs::path folder = fs::weakly_canonical(whole.parent_path(), error);
    return (error ? whole : folder / whole.filename()).string();
}

// A path or a command that would break the list's lines is asked about each run instead.
bool fits_a_line(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

std::string entry(const std::string& font_path, const std::string& command) {
    return absolute_path(font_path) + FIELD_SEPARATOR + command;
}

std::vector<std::string> allowed_list(const std::string& list_path) {
    if (!path_present(list_path)) return {};
    try {
        return read_text_lines(list_path, SETUP_FILE_LIMIT);
    } catch (const TrapError&) {
        return {};  // a list that cannot be read allows nothing
    }
}

void show_question(App& app, const std::string& command) {
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    const std::string text = "This font runs `" + command + "` when the screen changes height. Allow? Y/N";
    int row = app.layout.work_top + 2;
    for (size_t at = 0; at < text.size(); at += QUESTION_WIDTH, ++row)
        print_at(app.screen, static_cast<int16_t>(row), 2, text.substr(at, QUESTION_WIDTH));
}
}  // namespace

bool file_in_folder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const fs::path own = fs::weakly_canonical(fs::path(folder).lexically_normal(), error).lexically_normal();
    if (error) return false;
    fs::path parent = fs::path(absolute_path(path)).parent_path();
    // "/x/tunedek/" and "/x/tunedek" are one folder.
    auto bare = [](fs::path p) { return p.has_filename() ? p : p.parent_path(); };
    return bare(parent) == bare(own);
}

bool font_command_remembered(const std::string& list_path, const std::string& font_path, const std::string& command) {
    const std::vector<std::string> lines = allowed_list(list_path);
    return std::find(lines.begin(), lines.end(), entry(font_path, command)) != lines.end();
}

void remember_font_command(const std::string& list_path, const std::string& font_path, const std::string& command) {
    if (!fits_a_line(absolute_path(font_path)) || !fits_a_line(command)) return;
    std::vector<std::string> lines = allowed_list(list_path);
    lines.push_back(entry(font_path, command));
    std::error_code ignored;
    fs::create_directories(fs::path(list_path).parent_path(), ignored);
    write_text_lines(list_path, lines);
}

bool font_command_allowed(App& app, const std::string& command) {
    BigFont& font = app.font;
    const std::string& folder = app.settings.folder;
    if (file_in_folder(font.path, folder)) return true;
    const std::string list = folder.empty() ? "" : (fs::path(folder) / ALLOWED_FONT_COMMANDS_FILE).string();
    if (!list.empty() && font_command_remembered(list, font.path, command)) return true;
    if (std::find(font.refused.begin(), font.refused.end(), command) != font.refused.end()) return false;
    show_question(app, command);
    const bool yes = ask_yes_no(app) == ANSWER_YES;
    request_refresh(app);
    if (!yes) {
        font.refused.push_back(command);
        return false;
    }
    // A list that cannot be written asks again next run; the answer holds for this one.
    try {
        if (!list.empty()) trapped(app, [&] { remember_font_command(list, font.path, command); });
    } catch (const TrapAbandoned&) {
    } catch (const TrapError&) {
    }
    return true;
}
