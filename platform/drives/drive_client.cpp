#include "platform/drives/drive_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/drives/virtual_drive.hpp"
#include "platform/sound/sound_messages.hpp"

namespace {

constexpr double WELCOME_TIMEOUT = 5;
constexpr double REPLY_TIMEOUT = 5;
constexpr int SERVER_START_TIMEOUT_MS = 10000;
constexpr double RECONNECT_INTERVAL = 1;
// A pass sends several requests; the socket is probed for a server that left at most this often.
constexpr double PROBE_INTERVAL = 0.1;

void answer_unreachable(DeviceRequest& request) {
    request.bytes[3] = static_cast<uint8_t>(DRIVE_UNREACHABLE_STATUS & 0xFF);
    request.bytes[4] = static_cast<uint8_t>(DRIVE_UNREACHABLE_STATUS >> 8);
}

bool peer_is_us(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

std::vector<char*> pointers_to(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// ---- Starting the server ----------------------------------------------------------------------

int spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    // Everything the children need is made before the fork: after it only plain system calls.
    std::vector<char*> args = pointers_to(argv);
    std::vector<char*> env = pointers_to(environment);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (child == 0) {
        // A session of its own, and a grandchild that is no session leader, so that no
        // terminal can ever become its controlling terminal and no shell waits on it.
        ::setsid();
        const pid_t server = ::fork();
        if (server != 0) ::_exit(server < 0 ? 1 : 0);
        const int write_end = ::fcntl(ready[1], F_DUPFD, 10);
        const int null = ::open("/dev/null", O_RDWR);
        if (write_end < 0 || null < 0) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::dup2(write_end, 3);
        ::close_range(4, ~0u, 0);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int number = 1; number < NSIG; ++number) ::sigaction(number, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::umask(077);
        ::execve(program.c_str(), args.data(), env.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ready[0];
}

SpawnedDriveServer::SpawnedDriveServer(std::string program, std::vector<std::string> environment)
    : program_(std::move(program)), environment_(std::move(environment)) {}

bool SpawnedDriveServer::start_server() {
    const int ready = spawn_detached(program_, {"tunedek", "--drive-server", "--ready-fd=3"}, environment_);
    if (ready < 0) return false;
    pollfd wait{ready, POLLIN, 0};
    int got = 0;
    do {
        got = ::poll(&wait, 1, SERVER_START_TIMEOUT_MS);
    } while (got < 0 && errno == EINTR);
    char byte = 0;
    const bool started = got > 0 && ::read(ready, &byte, 1) == 1;
    ::close(ready);
    return started;
}

// ---- The client -------------------------------------------------------------------------------

DriveClient::DriveClient(DriveClientSetup setup, std::unique_ptr<DriveServerStarter> starter, Clock& clock)
    : setup_(std::move(setup)), starter_(std::move(starter)), clock_(clock) {}

DriveClient::~DriveClient() { disconnect(); }

InstallationCheck DriveClient::installation_check() {
    return InstallationCheck{setup_.drive_count, setup_.drive_count > 0 ? setup_.first_drive : int16_t{0}};
}

void DriveClient::disconnect() {
    if (socket_fd_ >= 0) ::close(socket_fd_);
    socket_fd_ = -1;
    input_.clear();
    if (page_.base) ::munmap(page_.base, page_.size);
    page_ = {};
}

bool DriveClient::take_notices() {
    while (true) {
        uint8_t chunk[512];
        const ssize_t got = ::recv(socket_fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            input_.insert(input_.end(), chunk, chunk + got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        break;
    }
    // Only notices come unasked; anything else left over is not ours to keep.
    Message message;
    while (take_message(input_, message) == MessageTake::TAKEN) {
        if (message.type != MSG_DRIVES_CHANGED) return false;
    }
    return true;
}

void DriveClient::take_changes() {
    if (socket_fd_ >= 0 && !take_notices()) disconnect();
}

bool DriveClient::connected() {
    if (socket_fd_ < 0) return false;
    // The server speaks first only to say that a drive changed; anything else is its end.
    pollfd probe{socket_fd_, POLLIN, 0};
    if (::poll(&probe, 1, 0) <= 0) return true;
    if (probe.revents & (POLLERR | POLLNVAL)) return false;
    return take_notices();
}

bool DriveClient::connect_once() {
    if (!make_private_directory(setup_.address.directory)) return false;
    // A server that is leaving can take a connection and close it unanswered; the next one is
    // started in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = connect_unix_socket(setup_.address.socket_path);
        if (fd < 0) {
            if (!starter_ || !starter_->start_server()) return false;
            fd = connect_unix_socket(setup_.address.socket_path);
            if (fd < 0) continue;
        }
        int page_fd = -1;
        Message message;
        WelcomeInfo welcome;
        std::vector<uint8_t> input;
        const bool welcomed = peer_is_us(fd) && receive_message(fd, input, message, WELCOME_TIMEOUT, &page_fd) &&
                              message.type == MSG_WELCOME && decode_welcome(message.payload, welcome);
        struct stat page_info {};
        void* base = MAP_FAILED;
        if (welcomed && page_fd >= 0 && welcome.version == DRIVE_PROTOCOL_VERSION &&
            welcome.state_size == sizeof(DriveState) && ::fstat(page_fd, &page_info) == 0 &&
            page_info.st_size >= static_cast<off_t>(welcome.page_size) && welcome.page_size >= sizeof(DrivePageHeader))
            base = ::mmap(nullptr, welcome.page_size, PROT_READ, MAP_SHARED, page_fd, 0);
        if (page_fd >= 0) ::close(page_fd);
        if (base != MAP_FAILED) {
            page_ = DrivePage{static_cast<uint8_t*>(base), welcome.page_size};
            if (drive_page_valid(page_)) {
                socket_fd_ = fd;
                input_ = std::move(input);
                ++connections_;
                return true;
            }
            ::munmap(base, welcome.page_size);
            page_ = {};
        }
        ::close(fd);
        if (welcomed) return false;  // a server of another shape: trying again would not help
    }
    return false;
}

bool DriveClient::ensure_connected() {
    const double now = clock_.now();
    if (socket_fd_ >= 0 && last_probe_ >= 0 && now - last_probe_ < PROBE_INTERVAL && now >= last_probe_) return true;
    if (connected()) {
        last_probe_ = now;
        return true;
    }
    last_probe_ = -1;
    disconnect();
    if (have_attempted_ && now - last_attempt_ < RECONNECT_INTERVAL) return false;
    have_attempted_ = true;
    last_attempt_ = now;
    return connect_once();
}

bool DriveClient::exchange(int16_t drive, DeviceRequest& request) {
    ++round_trips_;
    if (!send_bytes(socket_fd_, encode_message(MSG_DRIVE_REQUEST, encode_drive_request(drive, request)))) return false;
    Message message;
    while (receive_message(socket_fd_, input_, message, REPLY_TIMEOUT)) {
        if (message.type == MSG_DRIVE_REPLY) return decode_drive_reply(message.payload, request);
        if (message.type == MSG_DRIVES_CHANGED) continue;
        if (message.type == MSG_UNSUPPORTED) return false;
        // Anything else is a kind of message this build does not know: say so and wait on.
        if (!send_bytes(socket_fd_, encode_message(MSG_UNSUPPORTED, {message.type}))) return false;
    }
    return false;
}

void DriveClient::send_request(int16_t drive, DeviceRequest& request) {
    if (!ensure_connected()) {
        answer_unreachable(request);
        return;
    }
    if (is_read_only_request(request)) {
        const auto& header = *reinterpret_cast<const DrivePageHeader*>(page_.base);
        DriveState state;
        if (drive_page_read_slot(page_, static_cast<int16_t>(drive - header.first_drive), state)) {
            virtual_drive_read(state, monotonic_seconds(), request);
            return;
        }
        // A drive the page does not hold: the server gives the answer for it.
    }
    if (!exchange(drive, request)) {
        // The request may or may not have reached the drive; the next request reconnects.
        disconnect();
        answer_unreachable(request);
    }
}

bool DriveClient::exchange_sound(int64_t cursor, bool carry_on, SoundBlock& block) {
    ++sound_round_trips_;
    if (!send_bytes(socket_fd_, encode_message(MSG_SOUND_FETCH, encode_sound_fetch(cursor, carry_on)))) return false;
    Message message;
    while (receive_message(socket_fd_, input_, message, REPLY_TIMEOUT)) {
        if (message.type == MSG_SOUND_BLOCK) return decode_sound_block(message.payload, block);
        if (message.type == MSG_DRIVES_CHANGED) continue;
        if (message.type == MSG_UNSUPPORTED) return false;
        if (!send_bytes(socket_fd_, encode_message(MSG_UNSUPPORTED, {message.type}))) return false;
    }
    return false;
}

void DriveClient::fetch(int64_t cursor, bool carry_on, SoundBlock& block) {
    if (ensure_connected()) {
        if (exchange_sound(cursor, carry_on, block)) {
            last_mixer_ = block.mixer;
            return;
        }
        disconnect();
    }
    block.start = std::max<int64_t>(cursor, 0);
    block.samples.fill(DSP_SILENCE);
    block.mixer = last_mixer_;
}

void DriveClient::mixer_write(uint8_t index, uint8_t value) {
    sb16_mixer_write(last_mixer_, index, value);
    if (!ensure_connected()) return;
    if (!send_bytes(socket_fd_, encode_message(MSG_MIXER_WRITE, encode_mixer_write(index, value)))) disconnect();
}

bool DriveClient::exchange_titles(int16_t drive, CarriedTitles& titles) {
    const std::vector<uint8_t> payload{static_cast<uint8_t>(drive & 0xFF), static_cast<uint8_t>((drive >> 8) & 0xFF)};
    if (!send_bytes(socket_fd_, encode_message(MSG_TITLES_FETCH, payload))) return false;
    Message message;
    while (receive_message(socket_fd_, input_, message, REPLY_TIMEOUT)) {
        if (message.type == MSG_TITLES) return decode_carried_titles(message.payload, titles);
        if (message.type == MSG_DRIVES_CHANGED) continue;
        if (message.type == MSG_UNSUPPORTED) return false;
        if (!send_bytes(socket_fd_, encode_message(MSG_UNSUPPORTED, {message.type}))) return false;
    }
    return false;
}

CarriedTitles DriveClient::disc_titles(int16_t drive) {
    CarriedTitles titles;
    if (!ensure_connected()) return titles;
    if (!exchange_titles(drive, titles)) {
        disconnect();
        return CarriedTitles{};
    }
    return titles;
}

std::string DriveClient::disc_problem(int16_t drive) {
    if (!ensure_connected()) return DRIVE_SERVER_UNREACHABLE;
    const auto& header = *reinterpret_cast<const DrivePageHeader*>(page_.base);
    DriveState state;
    if (!drive_page_read_slot(page_, static_cast<int16_t>(drive - header.first_drive), state)) return "";
    return drive_problem(state);
}
