#include "library/samples_archive.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "core/app.hpp"
#include "library/disc_info.hpp"
#include "library/file_patterns.hpp"
#include "library/maintenance.hpp"
#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"
#include "tui/draw.hpp"
#include "tui/error_trap.hpp"
#include "tui/messages.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"
#include "tui/yes_no.hpp"

namespace {
constexpr int MSG_ID_LABEL = 68, MSG_ZIP = 74, MSG_ARE_YOU_SURE = 75, MSG_FILES_FOR_CD = 76, MSG_ADD = 77,
              MSG_EXTRACT = 78;
constexpr zip_uint64_t ENTRY_LIMIT = zip_uint64_t{4} << 20;
constexpr uint32_t UNIX_FILE_TYPE = 0170000, UNIX_LINK = 0120000, UNIX_FOLDER = 0040000, PLAIN_FILE_MODE = 0100644;

std::string zip_message(int code) {
    if (code == ZIP_ER_NOZIP) return "not a zip archive";
    if (code == ZIP_ER_EXISTS) return "holds one name twice";
    if (code == ZIP_ER_INCONS) return "damaged or cut short";
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// What is wrong with the archive as a zip file.
[[noreturn]] void invalid_archive(const std::string& archive, const std::string& why, const std::string& outcome) {
    throw TrapError(ERR_INPUT_PAST_END, 0, archive + ": " + why + "; " + outcome);
}

// A failure of the system under libzip: a full disk, a folder that may not be written.
[[noreturn]] void system_failure(const std::string& archive, const std::string& why, int err,
                                 const std::string& outcome) {
    const int16_t number = err ? error_number_from_errno(err) : 0;
    throw TrapError(number ? number : ERR_DISK_MEDIA, 0, archive + ": " + why + "; " + outcome);
}

void system_failure(const std::string& archive, zip_error_t* error, const std::string& outcome) {
    const int err = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    system_failure(archive, zip_error_strerror(error), err, outcome);
}

// Something is there under the archive's name that is not a file: never opened, it may be a
// pipe that would hold the player up.
void refuse_if_special(const std::string& archive, const std::string& outcome) {
    struct stat info {};
    if (::stat(archive.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) invalid_archive(archive, "not a file", outcome);
}

struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

bool leads_outside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return true;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos) end = name.size();
        if (name.compare(begin, end - begin, "..") == 0) return true;
        begin = end + 1;
    }
    return false;
}

// Why an entry may not be written into the folder, or "" when it may.
std::string refusal(const std::string& name, bool link) {
    if (link) return name + ": a symbolic link, not extracted.";
    if (leads_outside(name)) return name + ": would land outside the folder, not extracted.";
    if (name.find_first_of("/\\") != std::string::npos) return name + ": names a folder, not extracted.";
    return "";
}

std::string last_part(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool is_link(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & UNIX_FILE_TYPE) == UNIX_LINK;
}

bool is_folder(zip_t* zip, zip_uint64_t index, const std::string& name) {
    if (!name.empty() && name.back() == '/') return true;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & UNIX_FILE_TYPE) == UNIX_FOLDER;
}

std::string read_entry(zip_t* zip, zip_uint64_t index, const std::string& archive, const std::string& name) {
    const std::string outcome = "nothing was extracted";
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(zip, index, 0, &info) != 0) invalid_archive(archive, name + ": " + zip_strerror(zip), outcome);
    if ((info.valid & ZIP_STAT_SIZE) && info.size > ENTRY_LIMIT)
        invalid_archive(archive, name + ": too large for a library file", outcome);
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) invalid_archive(archive, name + ": " + zip_strerror(zip), outcome);
    std::string bytes;
    char buffer[65536];
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const std::string why = zip_file_strerror(file);
            zip_fclose(file);
            invalid_archive(archive, name + ": " + why, outcome);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > ENTRY_LIMIT) {
            zip_fclose(file);
            invalid_archive(archive, name + ": too large for a library file", outcome);
        }
    }
    if (zip_fclose(file) != 0) invalid_archive(archive, name + ": damaged", outcome);
    return bytes;
}
}  // namespace

ArchiveResult add_to_archive(const std::string& archive, const std::string& folder, const std::string& pattern) {
    const std::string outcome = "nothing was added";
    ArchiveResult result;
    std::vector<std::string> names;
    std::string problem;
    if (!list_matching(folder, pattern, names, problem)) throw TrapError(ERR_FILE_NOT_FOUND, 0, problem);
    // Read first: the archive is only opened when there is something to put in it.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) {
        struct stat info {};
        if (::lstat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            result.problems.push_back(name + ": not a file, not added.");
            continue;
        }
        files.emplace_back(name, read_file_bytes(folder + name, LIBRARY_FILE_LIMIT));
    }
    if (files.empty()) return result;
    refuse_if_special(archive, outcome);
    int code = 0;
    Archive zip;
    zip.zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_CHECKCONS, &code);
    if (!zip.zip) {
        const int err = errno;
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_TMPOPEN)
            system_failure(archive, zip_message(code) + ": " + std::strerror(err), err, outcome);
        invalid_archive(archive, zip_message(code), outcome);
    }
    for (const auto& [name, bytes] : files) {
        zip_source_t* source = zip_source_buffer(zip.zip, bytes.data(), bytes.size(), 0);
        if (!source) invalid_archive(archive, zip_strerror(zip.zip), outcome);
        const zip_int64_t index = zip_file_add(zip.zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            invalid_archive(archive, name + ": " + zip_strerror(zip.zip), outcome);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        zip_file_set_external_attributes(zip.zip, entry, 0, ZIP_OPSYS_UNIX, PLAIN_FILE_MODE << 16);
        struct stat info {};
        if (::stat((folder + name).c_str(), &info) == 0) zip_file_set_mtime(zip.zip, entry, info.st_mtime, 0);
        ++result.done;
    }
    // libzip writes a new archive beside the old one and renames it over it.
    if (zip_close(zip.zip) != 0) system_failure(archive, zip_get_error(zip.zip), outcome);
    zip.zip = nullptr;
    return result;
}

ArchiveResult extract_from_archive(const std::string& archive, const std::string& folder, const std::string& pattern) {
    const std::string outcome = "nothing was extracted";
    ArchiveResult result;
    const int fd = open_regular_file(archive);
    int code = 0;
    Archive zip;
    zip.zip = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip.zip) {
        ::close(fd);
        invalid_archive(archive, zip_message(code), outcome);
    }
    // Which entries are the disc's, and which of them may be written.
    struct Chosen {
        zip_uint64_t index;
        std::string name;
    };
    std::vector<Chosen> chosen;
    std::map<std::string, int> seen;  // by the name ignoring case, as the library finds files
    const zip_int64_t count = zip_get_num_entries(zip.zip, 0);
    for (zip_int64_t k = 0; k < count; ++k) {
        const auto index = static_cast<zip_uint64_t>(k);
        const char* raw = zip_get_name(zip.zip, index, ZIP_FL_ENC_RAW);
        if (!raw) continue;
        const std::string name = raw;
        if (!name_matches(pattern, last_part(name)) || is_folder(zip.zip, index, name)) continue;
        const std::string why = refusal(name, is_link(zip.zip, index));
        if (!why.empty()) {
            result.problems.push_back(why);
            continue;
        }
        ++seen[to_upper(name)];
        chosen.push_back({index, name});
    }
    // Everything is read before anything is written: a damaged archive leaves the folder alone.
    std::vector<std::pair<std::string, std::string>> files;
    for (const Chosen& entry : chosen) {
        int& times = seen[to_upper(entry.name)];
        // Which of two entries of one name is the right one cannot be told: neither is taken.
        if (times > 1) result.problems.push_back(entry.name + ": in the archive more than once, not extracted.");
        if (times != 1) {
            times = 0;
            continue;
        }
        files.emplace_back(entry.name, read_entry(zip.zip, entry.index, archive, entry.name));
    }
    for (const auto& [name, bytes] : files) {
        write_file_atomic(folder + name, bytes);
        ++result.done;
    }
    return result;
}

void samples_archive(App& app, bool add) {
    PlayerState& p = app.player;
    const std::string& word = message_text(app.messages, add ? MSG_ADD : MSG_EXTRACT);
    const std::string heading = message_text(app.messages, MSG_ZIP) + word;
    if (refused_without_disc(app, heading)) return;
    screen_color(app.screen, 7, 0);
    clear_work_area(app.screen, app.layout, app.font, p, heading);
    const std::string spec = "CD" + app.disc.idnum + ".*";
    print_markup(app.screen, app.layout.work_top + 7, 2, message_text(app.messages, MSG_ID_LABEL) + spec);
    print_markup(app.screen, app.layout.work_top + 9, 2,
                 message_text(app.messages, MSG_ARE_YOU_SURE) + word + message_text(app.messages, MSG_FILES_FOR_CD));
    screen_color(app.screen, 7, 0);
    if (ask_yes_no(app) != ANSWER_YES) return;
    clear_work_area(app.screen, app.layout, app.font, p, word + "...");
    app.dev.display.present(app.screen);
    ArchiveResult result;
    trapped(app, [&] {
        const std::string archive = find_file(p.data_path, SAMPLES_ARCHIVE);
        result = add ? add_to_archive(archive, p.data_path, spec) : extract_from_archive(archive, p.data_path, spec);
    });
    show_file_problems(app, heading, result.problems);
    trapped(app, [&] { identify_disc(app); });
}
