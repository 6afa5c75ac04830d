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
#include <cmath>

#include "platform/drives/virtual_drive.hpp"
#include "platform/sound/sound_messages.hpp"

namespace {

// Before the first answer (start-up, a batch command) the client waits for the server it starts.
constexpr double FIRST_WELCOME_TIMEOUT = 2;
constexpr double FIRST_START_TIMEOUT = 10;
// A server that does not say it started within this long is not waited for any more.
constexpr double START_TIMEOUT = 30;
constexpr double RECONNECT_INTERVAL = 1;
// A pass sends several requests; the socket is probed for a server that left at most this often.
constexpr double PROBE_INTERVAL = 0.1;
// Reads come from the shared page and commands are few, so a server that stopped would go unseen:
// it is asked whether it answers this often while a drive plays. With every drive still, only a
// key would show the difference, and that request finds out for itself; a ping then would only
// wake both programs, so it comes seldom.
constexpr double HEARTBEAT_INTERVAL = 0.5;
constexpr double IDLE_HEARTBEAT_INTERVAL = 10;
// An answer this late is a server that does not answer; a shorter delay is only a busy one.
constexpr double NOT_RESPONDING_AFTER = 0.5;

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

std::string drive_server_files_problem(const DriveServerAddress& address) {
    // A server replaces whatever else it finds there; a folder it cannot, nor a link as its lock.
    const struct {
        const std::string& path;
        const char* role;
        bool link_refused;
    } files[] = {{address.socket_path, "socket", false},
                 {address.state_path, "state file", false},
                 {address.lock_path, "lock file", true}};
    for (const auto& file : files) {
        struct stat info {};
        if (::lstat(file.path.c_str(), &info) != 0) continue;
        const char* kind = S_ISDIR(info.st_mode) ? "folder" : file.link_refused && S_ISLNK(info.st_mode) ? "link" : nullptr;
        if (kind) return std::string("The drive server's ") + file.role + " " + file.path + " is a " + kind + ": remove it";
    }
    return "";
}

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

int SpawnedDriveServer::start_server() {
    return spawn_detached(program_, {"tunedek", "--drive-server", "--ready-fd=3"}, environment_);
}

// ---- The client -------------------------------------------------------------------------------

namespace {
bool wait_readable(int fd, double seconds) {
    pollfd wait{fd, POLLIN, 0};
    int got;
    do {
        got = ::poll(&wait, 1, static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000)));
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

bool is_answer(uint8_t type) {
    return type == MSG_DRIVE_REPLY || type == MSG_SOUND_BLOCK || type == MSG_TITLES || type == MSG_PING ||
           type == MSG_UNSUPPORTED;
}
}  // namespace

DriveClient::DriveClient(DriveClientSetup setup, std::unique_ptr<DriveServerStarter> starter, Clock& clock)
    : setup_(std::move(setup)), starter_(std::move(starter)), clock_(clock) {}

DriveClient::~DriveClient() {
    lose_server();
    drop_page();
    if (start_fd_ >= 0) ::close(start_fd_);
}

InstallationCheck DriveClient::installation_check() {
    return InstallationCheck{setup_.drive_count, setup_.drive_count > 0 ? setup_.first_drive : int16_t{0}};
}

double DriveClient::patience(double otherwise) const { return first_try_ ? otherwise : 0; }

void DriveClient::lose_server() {
    if (socket_fd_ >= 0) ::close(socket_fd_);
    socket_fd_ = -1;
    welcomed_ = false;
    owed_ = 0;
    input_.clear();
    last_probe_ = -1;
}

void DriveClient::drop_page() {
    if (page_.base) ::munmap(page_.base, page_.size);
    page_ = {};
}

bool DriveClient::take_unasked(const Message& message) {
    // A notice that a drive changed has done its work by waking the player.
    if (message.type == MSG_DRIVES_CHANGED) return true;
    if (message.type != MSG_REMOTE_COMMAND) return false;
    RemoteCommand command;
    // A queue that nobody takes (a player stuck in a dialog) keeps only what is recent.
    constexpr size_t KEPT_COMMANDS = 16;
    if (decode_remote_command(message.payload, command)) {
        if (remote_commands_.size() >= KEPT_COMMANDS) remote_commands_.erase(remote_commands_.begin());
        remote_commands_.push_back(command);
    }
    return true;
}

bool DriveClient::take_notices() {
    while (true) {
        uint8_t chunk[512];
        const ssize_t got = ::recv(socket_fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            input_.insert(input_.end(), chunk, chunk + got);
            if (input_.size() > 2 * MESSAGE_MAX_PAYLOAD) return false;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        break;
    }
    // Only notices and the remote control's commands come unasked; anything else is not ours.
    Message message;
    while (true) {
        const MessageTake take = take_message(input_, message);
        if (take == MessageTake::INCOMPLETE) return true;
        if (take == MessageTake::MALFORMED || !take_unasked(message)) return false;
    }
}

void DriveClient::take_changes() {
    if (socket_fd_ < 0) return;
    // What woke the player may be the welcome or a late answer as well as a notice.
    if (!welcomed_)
        await_welcome(0);
    else if (owed_ > 0 ? collect_replies(0, nullptr) == Wait::CLOSED : !take_notices())
        lose_server();
}

bool DriveClient::connected() {
    if (socket_fd_ < 0) return false;
    // The server speaks first only to say that a drive changed and to pass on the remote
    // control's commands; anything else is its end.
    pollfd probe{socket_fd_, POLLIN, 0};
    if (::poll(&probe, 1, 0) <= 0) return true;
    if (probe.revents & (POLLERR | POLLNVAL)) return false;
    return take_notices();
}

bool DriveClient::send_attach() {
    const auto drive = static_cast<uint16_t>(attached_drive_);
    const std::vector<uint8_t> payload{static_cast<uint8_t>(drive & 0xFF), static_cast<uint8_t>(drive >> 8),
                                       static_cast<uint8_t>(on_bus_ ? 1 : 0)};
    return send_bytes(socket_fd_, encode_message(MSG_PLAYER_ATTACH, payload));
}

bool DriveClient::announce_player() {
    if (attached_ && !send_attach()) return false;
    for (const PlayerTitles& titles : sent_titles_)
        if (!send_bytes(socket_fd_, encode_message(MSG_PLAYER_TITLES, encode_player_titles(titles)))) return false;
    if (!sent_modes_.empty() && !send_bytes(socket_fd_, encode_message(MSG_PLAYER_MODES, sent_modes_))) return false;
    return true;
}

void DriveClient::send_player_modes(uint8_t loop, bool shuffle) {
    sent_modes_ = encode_player_modes(loop, shuffle);
    if (link_ready() && !send_bytes(socket_fd_, encode_message(MSG_PLAYER_MODES, sent_modes_))) lose_server();
}

void DriveClient::attach_player(int16_t drive, bool on_bus) {
    attached_ = true;
    attached_drive_ = drive;
    on_bus_ = on_bus;
    if (link_ready() && !send_attach()) lose_server();
}

void DriveClient::send_player_titles(const PlayerTitles& titles) {
    auto kept = std::find_if(sent_titles_.begin(), sent_titles_.end(),
                             [&](const PlayerTitles& t) { return t.drive == titles.drive; });
    if (kept == sent_titles_.end())
        sent_titles_.push_back(titles);
    else
        *kept = titles;
    if (link_ready() && !send_bytes(socket_fd_, encode_message(MSG_PLAYER_TITLES, encode_player_titles(titles))))
        lose_server();
}

std::vector<RemoteCommand> DriveClient::take_remote_commands() {
    take_changes();
    std::vector<RemoteCommand> taken;
    taken.swap(remote_commands_);
    return taken;
}

void DriveClient::await_welcome(double seconds) {
    int page_fd = -1;
    Message message;
    WelcomeInfo welcome;
    // Nothing yet: a server that is stopped or busy; the connection waits for it.
    if (!wait_readable(socket_fd_, seconds)) return;
    // The welcome comes in one piece; a moment is left for the rest of it all the same.
    if (!receive_message(socket_fd_, input_, message, std::max(seconds, DRIVE_REPLY_WAIT), &page_fd) ||
        message.type != MSG_WELCOME ||
        !decode_welcome(message.payload, welcome)) {
        if (page_fd >= 0) ::close(page_fd);
        // A server that was leaving took the connection and closed it; the next one is started.
        lose_server();
        return;
    }
    struct stat page_info {};
    void* base = MAP_FAILED;
    if (page_fd >= 0 && welcome.version == DRIVE_PROTOCOL_VERSION && welcome.state_size == sizeof(DriveState) &&
        ::fstat(page_fd, &page_info) == 0 && page_info.st_size >= static_cast<off_t>(welcome.page_size) &&
        welcome.page_size >= sizeof(DrivePageHeader))
        base = ::mmap(nullptr, welcome.page_size, PROT_READ, MAP_SHARED, page_fd, 0);
    if (page_fd >= 0) ::close(page_fd);
    const DrivePage page{static_cast<uint8_t*>(base), welcome.page_size};
    if (base == MAP_FAILED || !drive_page_valid(page)) {
        if (base != MAP_FAILED) ::munmap(base, welcome.page_size);
        // A server of another shape: trying again would not help.
        lose_server();
        refusal_ = DRIVE_SERVER_UNREACHABLE;
        return;
    }
    drop_page();
    page_ = page;
    welcomed_ = true;
    ++connections_;
    // Another server than the one before: it took over the drives where the old one left them.
    if (server_pid_ != 0 && welcome.server_pid != server_pid_) ++restarts_;
    server_pid_ = welcome.server_pid;
    refusal_.clear();
    last_probe_ = last_heard_ = clock_.now();
    // A player on screen tells the new server again that it is there and what its discs are called.
    if (!announce_player()) lose_server();
}

void DriveClient::await_start(double seconds) {
    const double now = clock_.now();
    if (!wait_readable(start_fd_, seconds)) {
        if (now - start_began_ < START_TIMEOUT && now >= start_began_) return;
    }
    char byte = 0;
    const bool started = ::read(start_fd_, &byte, 1) == 1;
    ::close(start_fd_);
    start_fd_ = -1;
    if (!started) {
        // Nothing will take the drives over: they read as unreachable from now on.
        drop_page();
        return;
    }
    int failure = 0;
    socket_fd_ = connect_unix_socket(setup_.address.socket_path, &failure);
    if (socket_fd_ < 0) {
        // A server that takes no more connections is there all the same; it is waited for.
        if (failure != EAGAIN) drop_page();
        return;
    }
    if (!peer_is_us(socket_fd_)) {
        lose_server();
        drop_page();
        return;
    }
    await_welcome(patience(FIRST_WELCOME_TIMEOUT));
}

void DriveClient::try_server() {
    const double now = clock_.now();
    if (have_attempted_ && now - last_attempt_ < RECONNECT_INTERVAL && now >= last_attempt_) return;
    have_attempted_ = true;
    last_attempt_ = now;
    reach_server(now);
    // Only the first contact waits for the server it starts: start-up and batch commands need it.
    first_try_ = false;
}

void DriveClient::reach_server(double now) {
    if (!make_private_directory(setup_.address.directory, &refusal_)) {
        drop_page();
        return;
    }
    // A server that is leaving can take a connection and close it unanswered; the next one is
    // started in its place.
    for (int attempt = 0; attempt < 2 && !welcomed_; ++attempt) {
        int failure = 0;
        socket_fd_ = connect_unix_socket(setup_.address.socket_path, &failure);
        // A server so busy that it takes no more connections is not replaced: it is waited for.
        if (socket_fd_ < 0 && failure == EAGAIN) return;
        if (socket_fd_ >= 0) {
            if (!peer_is_us(socket_fd_)) {
                lose_server();
                break;
            }
            await_welcome(patience(FIRST_WELCOME_TIMEOUT));
            if (socket_fd_ >= 0) return;  // welcomed, or waiting on a server that is slow to answer
            continue;
        }
        start_fd_ = starter_ ? starter_->start_server() : -1;
        if (start_fd_ < 0) break;
        start_began_ = now;
        await_start(patience(FIRST_START_TIMEOUT));
        return;
    }
    if (!welcomed_ && socket_fd_ < 0 && start_fd_ < 0) drop_page();
}

bool DriveClient::link_ready(bool asking) {
    if (welcomed_) {
        if (owed_ > 0) {
            if (collect_replies(0, nullptr) == Wait::CLOSED) lose_server();
        } else {
            const double now = clock_.now();
            const bool probe_due = last_probe_ < 0 || now - last_probe_ >= PROBE_INTERVAL || now < last_probe_;
            if (probe_due) {
                if (connected())
                    last_probe_ = now;
                else
                    lose_server();
            }
            // A request about to be answered asks as well, and sooner than a ping would.
            const double quiet = now - last_heard_;
            if (welcomed_ && !asking &&
                (now < last_heard_ || quiet >= IDLE_HEARTBEAT_INTERVAL || (quiet >= HEARTBEAT_INTERVAL && a_drive_plays()))) {
                Message answer;
                if (exchange(MSG_PING, {}, answer) == Wait::CLOSED) lose_server();
            }
        }
        // A busy server's late answer holds nothing up: the next request queues behind it.
        if (welcomed_) return !answer_overdue();
    }
    if (socket_fd_ >= 0) {
        await_welcome(0);
        if (welcomed_ || socket_fd_ >= 0) return welcomed_;
    }
    if (start_fd_ >= 0) {
        await_start(0);
        if (welcomed_ || start_fd_ >= 0 || socket_fd_ >= 0) return welcomed_;
    }
    try_server();
    return welcomed_ && !answer_overdue();
}

bool DriveClient::a_drive_plays() const {
    if (!page_.base) return true;  // nothing to tell by: ask as often as while playing
    const auto& header = *reinterpret_cast<const DrivePageHeader*>(page_.base);
    DriveState state;
    for (int16_t index = 0; index < header.drive_count; ++index)
        if (!drive_page_read_slot(page_, index, state) || state.transport == TRANSPORT_PLAYING) return true;
    return false;
}

bool DriveClient::answer_overdue() const {
    const double now = clock_.now();
    return owed_ > 0 && (now - owed_since_ >= NOT_RESPONDING_AFTER || now < owed_since_);
}

DriveClient::Wait DriveClient::collect_replies(double seconds, Message* last) {
    const double deadline = monotonic_seconds() + seconds;
    while (true) {
        Message message;
        MessageTake take;
        while ((take = take_message(input_, message)) == MessageTake::TAKEN) {
            // A notice (the page says what changed), or the remote control's command.
            if (take_unasked(message)) continue;
            if (!is_answer(message.type)) {
                // A kind of message this build does not know: say so and wait on.
                if (!send_bytes(socket_fd_, encode_message(MSG_UNSUPPORTED, {message.type}))) return Wait::CLOSED;
                continue;
            }
            if (owed_ > 0 && --owed_ == 0) {
                last_heard_ = clock_.now();
                if (last) *last = std::move(message);
                return Wait::DONE;
            }
        }
        if (take == MessageTake::MALFORMED) return Wait::CLOSED;
        if (owed_ == 0) return Wait::DONE;
        const double left = deadline - monotonic_seconds();
        if (!wait_readable(socket_fd_, left)) return Wait::LATE;
        uint8_t chunk[4096];
        const ssize_t got = ::recv(socket_fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) return Wait::CLOSED;
        input_.insert(input_.end(), chunk, chunk + got);
    }
}

DriveClient::Wait DriveClient::exchange(uint8_t type, const std::vector<uint8_t>& payload, Message& answer) {
    if (!send_bytes(socket_fd_, encode_message(type, payload))) return Wait::CLOSED;
    if (owed_++ == 0) owed_since_ = clock_.now();
    return collect_replies(DRIVE_REPLY_WAIT, &answer);
}

void DriveClient::send_request(int16_t drive, DeviceRequest& request) {
    const bool ready = link_ready(!(is_read_only_request(request) && page_.base));
    if (is_read_only_request(request) && page_.base) {
        // Read from the page, also while the server does not answer: the drive as it last stood.
        const auto& header = *reinterpret_cast<const DrivePageHeader*>(page_.base);
        DriveState state;
        if (drive_page_read_slot(page_, static_cast<int16_t>(drive - header.first_drive), state)) {
            virtual_drive_read(state, monotonic_seconds(), request);
            return;
        }
        // A drive the page does not hold: the server gives the answer for it.
    }
    if (!ready) {
        answer_unreachable(request);
        return;
    }
    ++round_trips_;
    Message answer;
    const Wait wait = exchange(MSG_DRIVE_REQUEST, encode_drive_request(drive, request), answer);
    if (wait == Wait::DONE && answer.type == MSG_DRIVE_REPLY && decode_drive_reply(answer.payload, request)) return;
    // Late, lost or refused: the request may or may not have reached the drive; the next status
    // read shows what it did.
    if (wait == Wait::CLOSED) lose_server();
    answer_unreachable(request);
}

void DriveClient::fetch(int64_t cursor, bool carry_on, SoundBlock& block) {
    if (link_ready(true)) {
        ++sound_round_trips_;
        Message answer;
        const Wait wait = exchange(MSG_SOUND_FETCH, encode_sound_fetch(cursor, carry_on), answer);
        if (wait == Wait::DONE && answer.type == MSG_SOUND_BLOCK && decode_sound_block(answer.payload, block)) {
            last_mixer_ = block.mixer;
            return;
        }
        if (wait == Wait::CLOSED) lose_server();
    }
    block.start = std::max<int64_t>(cursor, 0);
    block.samples.fill(DSP_SILENCE);
    block.mixer = last_mixer_;
}

void DriveClient::mixer_write(uint8_t index, uint8_t value) {
    sb16_mixer_write(last_mixer_, index, value);
    if (!link_ready()) return;
    if (!send_bytes(socket_fd_, encode_message(MSG_MIXER_WRITE, encode_mixer_write(index, value)))) lose_server();
}

CarriedTitles DriveClient::disc_titles(int16_t drive) {
    CarriedTitles titles;
    if (!link_ready(true)) return titles;
    const std::vector<uint8_t> payload{static_cast<uint8_t>(drive & 0xFF), static_cast<uint8_t>((drive >> 8) & 0xFF)};
    Message answer;
    const Wait wait = exchange(MSG_TITLES_FETCH, payload, answer);
    if (wait == Wait::DONE && answer.type == MSG_TITLES && decode_carried_titles(answer.payload, titles)) return titles;
    if (wait == Wait::CLOSED) lose_server();
    return CarriedTitles{};
}

std::string DriveClient::disc_problem(int16_t drive) {
    link_ready();
    if (!page_.base) {
        if (!refusal_.empty()) return refusal_;
        const std::string blocked = drive_server_files_problem(setup_.address);
        return blocked.empty() ? DRIVE_SERVER_UNREACHABLE : blocked;
    }
    const auto& header = *reinterpret_cast<const DrivePageHeader*>(page_.base);
    DriveState state;
    if (!drive_page_read_slot(page_, static_cast<int16_t>(drive - header.first_drive), state)) return "";
    return drive_problem(state);
}

bool DriveClient::drive_responding(int16_t) {
    // Without any page the drive is unreachable, which its disc problem says.
    return link_ready() || !page_.base;
}
