#include "platform/system/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/trap_error.hpp"

namespace {
constexpr const char* TEMPORARY_END = ".tmp~";
constexpr size_t TEMPORARY_TAG_LENGTH = 8;
constexpr const char TAG_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string kind_name(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something special";
}

std::string kind_of_special(mode_t mode) { return kind_name(mode) + ", not a file"; }

std::string system_problem(const std::string& path, int err) { return path + ": " + std::strerror(err); }

std::string size_text(size_t bytes) {
    if (bytes >= (size_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes >> 10) + " KB";
}

std::string too_large(const std::string& path, size_t limit) {
    return path + ": larger than " + size_text(limit) + ", too large for this kind of file";
}

int16_t read_error_number(int err) {
    const int16_t number = error_number_from_errno(err);
    return number ? number : ERR_DISK_NOT_READY;
}

int16_t write_error_number(int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return ERR_DISK_FULL;
    if (err == EIO) return ERR_DISK_MEDIA;
    if (err == ENOENT || err == ENOTDIR) return ERR_FILE_NOT_FOUND;
    if (err == ENAMETOOLONG) return ERR_BAD_FILE_NAME;
    return ERR_WRITE_REFUSED;
}

[[noreturn]] void refuse_write(const std::string& path, int err) {
    const std::string why = write_error_number(err) == ERR_DISK_FULL ? "the disk is full" : std::strerror(err);
    throw TrapError(write_error_number(err), 0, path + ": not saved (" + why + "); the old file is kept");
}

struct Folder {
    std::string path;  // "." for the current folder
    std::string name;  // of the file in it
};

Folder split_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_tag(std::string_view text) {
    if (text.size() != TEMPORARY_TAG_LENGTH) return false;
    for (char c : text)
        if (!std::strchr(TAG_LETTERS, c) || c == '\0') return false;
    return true;
}

// "<name>.<tag>.tmp~", and "<name>.tmp~" as saves of older versions named theirs.
bool is_temporary_of(const std::string& entry, const std::string& name) {
    const size_t end_length = std::strlen(TEMPORARY_END);
    if (entry.size() < name.size() + end_length || entry.compare(0, name.size(), name) != 0) return false;
    if (entry.compare(entry.size() - end_length, end_length, TEMPORARY_END) != 0) return false;
    const std::string_view middle(entry.data() + name.size(), entry.size() - name.size() - end_length);
    if (middle.empty()) return true;
    return middle.size() == TEMPORARY_TAG_LENGTH + 1 && middle[0] == '.' && is_tag(middle.substr(1));
}

// A save holds a lock on its temporary file while it writes; one that nobody holds was left by
// a save that was killed.
void remove_stale_temporaries(int folder_fd, const std::string& name) {
    const int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        if (!is_temporary_of(found, name)) continue;
        const int fd = ::openat(folder_fd, found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A link planted under a temporary name goes; what it points at stays as it is.
            if (errno == ELOOP) ::unlinkat(folder_fd, found.c_str(), 0);
            continue;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder_fd, found.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(folder_fd, found.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::string random_tag() {
    unsigned char noise[TEMPORARY_TAG_LENGTH] = {};
    size_t got = 0;
    while (got < sizeof noise) {
        const ssize_t n = ::getrandom(noise + got, sizeof noise - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    std::string tag;
    for (unsigned char byte : noise) tag += TAG_LETTERS[byte % (sizeof TAG_LETTERS - 1)];
    return tag;
}

// A new temporary file beside the target, locked by us, and its name.
int create_temporary(int folder_fd, const std::string& name, const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = name + "." + random_tag() + TEMPORARY_END;
        const int fd =
            ::openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            refuse_write(path, errno);
        }
        // Locked at once; a save that cleared it away in the moment before is seen by the name.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(folder_fd, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            return fd;
        ::close(fd);
    }
    refuse_write(path, EEXIST);
}
}  // namespace

namespace {
// Why a read failed: the trap's number and a text naming the file.
struct ReadFault {
    int16_t number = 0;
    std::string problem;
};

ReadFault system_fault(const std::string& path, int err) { return {read_error_number(err), system_problem(path, err)}; }

int open_for_reading(const std::string& path, ReadFault& fault) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fault = system_fault(path, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fault = system_fault(path, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        fault = {ERR_INPUT_PAST_END, path + ": " + kind_of_special(info.st_mode)};
        ::close(fd);
        return -1;
    }
    return fd;
}

bool read_bytes(const std::string& path, size_t limit, std::string& bytes, ReadFault& fault) {
    bytes.clear();
    const int fd = open_for_reading(path, fault);
    if (fd < 0) return false;
    const auto fail = [&](ReadFault why) {
        fault = std::move(why);
        ::close(fd);
        bytes.clear();
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > limit)
        return fail({ERR_INPUT_PAST_END, too_large(path, limit)});
    // The size said is not trusted: a file that grows while it is read stops at the limit too.
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(system_fault(path, errno));
        if (got == 0) break;
        if (bytes.size() + static_cast<size_t>(got) > limit) return fail({ERR_INPUT_PAST_END, too_large(path, limit)});
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}
}  // namespace

int open_regular_file(const std::string& path, std::string& problem) {
    ReadFault fault;
    const int fd = open_for_reading(path, fault);
    if (fd < 0) problem = fault.problem;
    return fd;
}

int open_regular_file(const std::string& path) {
    ReadFault fault;
    const int fd = open_for_reading(path, fault);
    if (fd < 0) throw TrapError(fault.number, 0, fault.problem);
    return fd;
}

std::string unnamed_problem(const std::string& path, const std::string& problem) {
    const std::string prefix = path + ": ";
    return problem.rfind(prefix, 0) == 0 ? problem.substr(prefix.size()) : problem;
}

bool read_file_bytes(const std::string& path, size_t limit, std::string& bytes, std::string& problem) {
    ReadFault fault;
    if (read_bytes(path, limit, bytes, fault)) return true;
    problem = fault.problem;
    return false;
}

std::string read_file_bytes(const std::string& path, size_t limit) {
    std::string bytes;
    ReadFault fault;
    if (!read_bytes(path, limit, bytes, fault)) throw TrapError(fault.number, 0, fault.problem);
    return bytes;
}

void fail_on_file(const std::string& path, int err) {
    const ReadFault fault = system_fault(path, err);
    throw TrapError(fault.number, 0, fault.problem);
}

std::vector<std::string> split_text_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        if (stop > begin && bytes[stop - 1] == '\r') --stop;
        lines.push_back(bytes.substr(begin, stop - begin));
        begin = end + 1;
    }
    return lines;
}

std::vector<std::string> read_text_lines(const std::string& path, size_t limit) {
    return split_text_lines(read_file_bytes(path, limit));
}

void write_file_atomic(const std::string& path, const std::string& bytes) {
    const Folder folder = split_path(path);
    if (folder.name.empty() || folder.name == "." || folder.name == "..")
        throw TrapError(ERR_BAD_FILE_NAME, 0, path + ": not a file name");
    const int folder_fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) refuse_write(path, errno);
    std::string temporary;
    int fd = -1;
    try {
        remove_stale_temporaries(folder_fd, folder.name);
        fd = create_temporary(folder_fd, folder.name, path, temporary);
    } catch (...) {
        ::close(folder_fd);
        throw;
    }
    int err = 0;
    size_t done = 0;
    while (err == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else if (n == 0) err = ENOSPC;
        else done += static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // The final name is replaced whatever it is: a link there is not followed.
    if (err == 0 && ::renameat(folder_fd, temporary.c_str(), folder_fd, folder.name.c_str()) != 0) err = errno;
    if (err != 0) ::unlinkat(folder_fd, temporary.c_str(), 0);
    // Closed only now: the lock keeps the temporary file from a concurrent save's clearing.
    ::close(fd);
    ::close(folder_fd);
    if (err != 0) refuse_write(path, err);
}

void write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    write_file_atomic(path, bytes);
}

std::string file_kind_name(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? kind_name(info.st_mode) : "";
}

bool path_present(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string find_file(const std::string& directory, const std::string& name) {
    const std::string exact = directory + name;
    if (::access(exact.c_str(), F_OK) == 0) return exact;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return exact;
    std::string found = exact;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = directory + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}
