#include "platform/system/places.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {
std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// $HOME, or the password database's home when HOME is unset, as a login shell would set it.
std::string home_folder(const char* home) {
    if (home && *home) return home;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "";
}

std::string xdg_folder(const char* xdg_value, const char* home, const char* home_relative) {
    if (xdg_value && xdg_value[0] == '/') return with_slash(xdg_value) + "tunedek/";
    const std::string base = home_folder(home);
    if (base.empty()) return "";
    return with_slash(base) + home_relative + "tunedek/";
}
}  // namespace

std::string settings_folder_from(const char* xdg_config_home, const char* home) {
    return xdg_folder(xdg_config_home, home, ".config/");
}

std::string library_folder_from(const char* tunedek, const char* xdg_data_home, const char* home) {
    if (tunedek && *tunedek) return with_slash(tunedek);
    return xdg_folder(xdg_data_home, home, ".local/share/");
}

std::string settings_folder() { return settings_folder_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

std::string library_folder() {
    return library_folder_from(std::getenv("TUNEDEK"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool make_folder(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t end = folder.find_last_not_of('/');
    if (end == std::string::npos) return false;
    const size_t slash = folder.rfind('/', end);
    if (slash != std::string::npos && slash > 0 && !make_folder(folder.substr(0, slash + 1))) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
