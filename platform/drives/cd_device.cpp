#include "platform/drives/cd_device.hpp"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {
void ignore_message(cdio_log_level_t, const char*) {}

std::once_flag libcdio_quieted;

// The device a name leads to, or the name itself when it leads nowhere.
std::string device_identity(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return "name:" + name;
    if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode))
        return "dev:" + std::to_string(static_cast<unsigned long long>(info.st_rdev));
    return "file:" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}
}  // namespace

void quiet_libcdio() {
    std::call_once(libcdio_quieted, [] { cdio_log_set_handler(ignore_message); });
}

std::vector<std::string> find_cd_devices() {
    quiet_libcdio();
    std::vector<std::string> names;
    char** list = cdio_get_devices(DRIVER_LINUX);
    for (char** name = list; name && *name; ++name) names.emplace_back(*name);
    if (list) cdio_free_device_list(list);
    return unique_devices(names);
}

std::vector<std::string> unique_devices(const std::vector<std::string>& names) {
    std::vector<std::string> kept, identities;
    for (const std::string& name : names) {
        const std::string identity = device_identity(name);
        bool seen = false;
        for (const std::string& known : identities) seen = seen || known == identity;
        if (seen) continue;
        identities.push_back(identity);
        kept.push_back(name);
    }
    return kept;
}

std::string device_problem(const std::string& path, int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return path + ": permission denied (the user must be in the cdrom group)";
        case ENOENT:
            return path + ": no such drive";
        case ENODEV:
        case ENXIO:
        case EIO:
            return path + ": the drive does not answer";
        case ENOTTY:
        case EINVAL:
            return path + ": not a CD-ROM drive";
        default:
            return path + ": " + std::strerror(error);
    }
}
