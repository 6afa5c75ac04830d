#include "platform/system/files.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "platform/system/trap_error.hpp"

std::vector<std::string> read_text_lines(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw TrapError(error_number_from_errno(errno), 0, path);
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) throw TrapError(ERR_DISK_NOT_READY, 0, path);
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

void write_file_atomic(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp~";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw TrapError(error_number_from_errno(errno), 0, path);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw TrapError(error_number_from_errno(err), 0, path);
        }
        done += static_cast<size_t>(n);
    }
    int err = 0;
    if (::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        throw TrapError(error_number_from_errno(err), 0, path);
    }
}

void write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    write_file_atomic(path, bytes);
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
