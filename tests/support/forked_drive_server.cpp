#include "support/forked_drive_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/clock/clock.hpp"
#include "platform/drives/local_drives.hpp"

namespace {

class CountingDrives final : public DriverService {
public:
    CountingDrives(DriverService& inner, std::atomic<uint64_t>& count) : inner_(inner), count_(count) {}
    InstallationCheck installation_check() override { return inner_.installation_check(); }
    void send_request(int16_t drive, DeviceRequest& request) override {
        count_.fetch_add(1);
        inner_.send_request(drive, request);
    }
    std::string disc_problem(int16_t drive) override { return inner_.disc_problem(drive); }
    CarriedTitles disc_titles(int16_t drive) override { return inner_.disc_titles(drive); }

private:
    DriverService& inner_;
    std::atomic<uint64_t>& count_;
};

bool wait_readable(int fd, double timeout_seconds) {
    pollfd wait{fd, POLLIN, 0};
    int got;
    do {
        got = ::poll(&wait, 1, static_cast<int>(std::ceil(timeout_seconds * 1000)));
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

}  // namespace

bool path_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool fork_server_process(ForkedDriveServer& server, int keep_fd, const std::function<int(int keep)>& body) {
    const int ready = start_server_process(server, keep_fd, body);
    if (ready < 0) return false;
    char byte = 0;
    const bool started = wait_readable(ready, 30) && ::read(ready, &byte, 1) == 1;
    ::close(ready);
    if (!started) end_drive_server(server);
    return started;
}

int start_server_process(ForkedDriveServer& server, int keep_fd, const std::function<int(int keep)>& body) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Hold none of the test's sockets, or a client's end would stay open in here.
        const int ready_end = ::fcntl(ready[1], F_DUPFD, 100);
        const int keep_end = keep_fd >= 0 ? ::fcntl(keep_fd, F_DUPFD, 100) : -1;
        ::dup2(ready_end, 3);
        if (keep_end >= 0) ::dup2(keep_end, 4);
        ::close_range(5, ~0u, 0);
        if (keep_end < 0) ::close(4);
        ::_exit(body(keep_end >= 0 ? 4 : -1));
    }
    ::close(ready[1]);
    server.pid = pid;
    server.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return ready[0];
}

namespace {
int drive_server_body(const DriveServerSetup& setup, const std::vector<DriveEntry>& entries,
                      ForkedDriveServer& server, int stop_fd) {
    DriveServerSetup own = setup;
    own.ready_fd = 3;
    own.stop_fd = stop_fd;
    DriveServerPlace place;
    switch (claim_drive_server(own, place)) {
        case DriveServerClaim::ALREADY_RUNNING:
            signal_drive_server_ready(own.ready_fd);
            return 0;
        case DriveServerClaim::FAILED:
            return 2;
        case DriveServerClaim::CLAIMED:
            break;
    }
    SystemClock clock;
    LocalDrives local(entries, clock);
    CountingDrives counting(local, *server.requests);
    signal_drive_server_ready(own.ready_fd);
    serve_drives(counting, local, place, own);
    return 0;
}

bool share_request_count(ForkedDriveServer& server) {
    void* shared =
        ::mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    server.requests = new (shared) std::atomic<uint64_t>(0);
    return true;
}
}  // namespace

bool fork_drive_server(const DriveServerSetup& setup, const std::vector<DriveEntry>& entries,
                       ForkedDriveServer& server) {
    if (!share_request_count(server)) return false;
    return fork_server_process(server, setup.stop_fd,
                               [&](int stop_fd) { return drive_server_body(setup, entries, server, stop_fd); });
}

int start_drive_server(const DriveServerSetup& setup, const std::vector<DriveEntry>& entries,
                       ForkedDriveServer& server) {
    if (!share_request_count(server)) return -1;
    return start_server_process(server, setup.stop_fd,
                                [&](int stop_fd) { return drive_server_body(setup, entries, server, stop_fd); });
}

bool wait_drive_server_exit(ForkedDriveServer& server, double timeout_seconds) {
    if (server.pid < 0) return true;
    if (!wait_readable(server.pidfd, timeout_seconds)) return false;
    int status = 0;
    ::waitpid(server.pid, &status, 0);
    server.pid = -1;
    return true;
}

void end_drive_server(ForkedDriveServer& server) {
    if (server.pid > 0) {
        ::kill(server.pid, SIGKILL);
        int status = 0;
        while (::waitpid(server.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    server.pid = -1;
    if (server.pidfd >= 0) ::close(server.pidfd);
    server.pidfd = -1;
    if (server.requests) ::munmap(server.requests, sizeof(std::atomic<uint64_t>));
    server.requests = nullptr;
}

StartedServers::~StartedServers() {
    for (ForkedDriveServer& server : servers) end_drive_server(server);
}

int ForkingStarter::start_server() {
    ++log_.starts;
    if (log_.refuse) return -1;
    ForkedDriveServer server;
    const int ready = start_drive_server(setup_, entries_, server);
    if (ready >= 0) log_.servers.push_back(server);
    return ready;
}
