#include "library/file_patterns.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"

namespace {
char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (folded(a[k]) != folded(b[k])) return false;
    return true;
}

std::string folder_path(const std::string& folder) { return folder.empty() ? "." : folder; }

// 0, or the errno of a folder that cannot be listed.
int list_names(const std::string& folder, std::string_view pattern, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder_path(folder).c_str());
    if (!dir) return errno;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name_matches(pattern, name)) names.emplace_back(name);
    }
    ::closedir(dir);
    return 0;
}

std::vector<std::string> names_or_fail(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> names;
    if (const int err = list_names(folder, pattern, names)) fail_on_file(folder_path(folder), err);
    return names;
}

// Renames without replacing what is there; EEXIST when something is.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: look first.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
}  // namespace

bool name_matches(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool list_matching(const std::string& folder, std::string_view pattern, std::vector<std::string>& names,
                   std::string& problem) {
    const int err = list_names(folder, pattern, names);
    if (err) problem = folder_path(folder) + ": " + std::strerror(err);
    return err == 0;
}

FileOperationResult rename_stem(const std::string& folder, const std::string& from_stem, const std::string& to_stem) {
    FileOperationResult result;
    for (const std::string& name : names_or_fail(folder, "*")) {
        if (name.size() <= from_stem.size() || name[from_stem.size()] != '.') continue;
        if (!same_ignoring_case(std::string_view(name).substr(0, from_stem.size()), from_stem)) continue;
        const std::string target = to_stem + name.substr(from_stem.size());
        if (target == name) continue;
        const int err = rename_no_replace(folder + name, folder + target);
        if (err == 0) {
            ++result.done;
        } else if (err == EEXIST || err == ENOTEMPTY) {
            result.problems.push_back(target + " is there already, so " + name + " keeps its name.");
        } else if (err != ENOENT) {
            fail_on_file(folder_path(folder) + "/" + name, err);
        }
    }
    return result;
}

FileOperationResult delete_matching(const std::string& folder, std::string_view pattern) {
    FileOperationResult result;
    for (const std::string& name : names_or_fail(folder, pattern)) {
        if (::unlink((folder + name).c_str()) == 0) {
            ++result.done;
            continue;
        }
        const int err = errno;
        // A folder of that name is no file of the disc; one that went meanwhile is gone anyway.
        if (err == EISDIR || err == ENOENT) continue;
        if (err == EPERM) {
            struct stat info {};
            if (::lstat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        }
        fail_on_file(folder_path(folder) + "/" + name, err);
    }
    return result;
}

bool delete_file(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    fail_on_file(path, errno);
}

void copy_file(const std::string& from, const std::string& to) { write_file_atomic(to, read_file_bytes(from, LIBRARY_FILE_LIMIT)); }

void check_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw TrapError(ERR_BAD_FILE_NAME, 0, name + ": a file of the library is named without a folder");
}

