#pragma once
// Drive servers for tests: each runs in a child process of the test on drives the test names,
// so that the socket and the shared page are really crossed between processes. Every server
// is ended and reaped by its owner, so none outlives the test.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drives/drive_client.hpp"
#include "platform/drives/drive_server.hpp"
#include "platform/drives/drive_table.hpp"

// Two long tracks, so that a play a test starts is still going when the test looks.
constexpr const char* LONG_SILENT_DISC = "00:02:00\n20:00:00\nleadout 60:00:00\n";

bool path_exists(const std::string& path);

struct ForkedDriveServer {
    pid_t pid = -1;
    int pidfd = -1;                             // readable once the process has ended
    std::atomic<uint64_t>* requests = nullptr;  // requests its drives answered, shared with the child
};

// Forks a child that runs `body` and ends with its result. The child holds the write end of a
// ready pipe as descriptor 3, `keep_fd` (when >= 0) as descriptor 4, passed to `body`, and no
// other descriptor of the test's above 2. True once the child has written a byte to descriptor 3.
bool fork_server_process(ForkedDriveServer& server, int keep_fd, const std::function<int(int keep)>& body);
// The same without waiting: the read end of the ready pipe (a byte once it is ready, end of file
// when it ended first), or -1.
int start_server_process(ForkedDriveServer& server, int keep_fd, const std::function<int(int keep)>& body);
// Forks a server of `setup` on local drives made from `entries`; true once its socket takes
// connections, its own or those of a server already running (which this child then leaves to).
bool fork_drive_server(const DriveServerSetup& setup, const std::vector<DriveEntry>& entries,
                       ForkedDriveServer& server);
// The same without waiting, as start_server_process.
int start_drive_server(const DriveServerSetup& setup, const std::vector<DriveEntry>& entries,
                       ForkedDriveServer& server);
// True when the server has ended within `timeout_seconds`; it is reaped then.
bool wait_drive_server_exit(ForkedDriveServer& server, double timeout_seconds);
// Kills the server if it still runs, reaps it and lets go of its records.
void end_drive_server(ForkedDriveServer& server);

// The servers a ForkingStarter started; ends them all when it goes.
struct StartedServers {
    std::vector<ForkedDriveServer> servers;
    int starts = 0;       // calls of start_server
    bool refuse = false;  // start_server fails without starting anything
    ~StartedServers();
};

class ForkingStarter final : public DriveServerStarter {
public:
    ForkingStarter(DriveServerSetup setup, std::vector<DriveEntry> entries, StartedServers& log)
        : setup_(std::move(setup)), entries_(std::move(entries)), log_(log) {}
    int start_server() override;

private:
    DriveServerSetup setup_;
    std::vector<DriveEntry> entries_;
    StartedServers& log_;
};
