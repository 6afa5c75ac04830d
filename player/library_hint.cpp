#include "player/library_hint.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app.hpp"
#include "library/file_patterns.hpp"
#include "platform/system/files.hpp"
#include "platform/system/places.hpp"
#include "platform/system/trap_error.hpp"

namespace {
constexpr double HINT_SECONDS = 15;

std::string canonical_folder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(folder.empty() ? "." : folder, error);
    return error ? folder : path.string();
}
}  // namespace

bool folder_holds_library(const std::string& folder) {
    for (const char* pattern : {"CD*.CD", "CD*.T??", "CD*.ALB", "tunedek.cfg"}) {
        std::vector<std::string> names;
        std::string problem;
        if (list_matching(folder, pattern, names, problem) && !names.empty()) return true;
    }
    return false;
}

void hint_library_in_current_folder(App& app) {
    const char* named = std::getenv("TUNEDEK");
    if ((named && *named) || app.settings.folder.empty()) return;
    const std::string here = canonical_folder("");
    if (here == canonical_folder(app.player.data_path) || !folder_holds_library("")) return;
    const std::string told_file = app.settings.folder + HINTS_GIVEN_FILE;
    std::vector<std::string> told;
    std::string problem;
    std::string bytes;
    if (path_present(told_file) && read_file_bytes(told_file, SETUP_FILE_LIMIT, bytes, problem))
        told = split_text_lines(bytes);
    if (std::find(told.begin(), told.end(), here) != told.end()) return;
    set_row_note(app.lookup, LIBRARY_HERE_HINT, app.dev.clock.now(), HINT_SECONDS);
    told.push_back(here);
    // A hint that cannot be remembered is given again next time, which is no harm.
    try {
        make_folder(app.settings.folder);
        write_text_lines(told_file, told);
    } catch (const TrapError&) {
    }
}
