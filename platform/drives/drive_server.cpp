#include "platform/drives/drive_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/clock/clock.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/kept_drive.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/drives/mpris.hpp"
#include "platform/drives/mpris_drives.hpp"
#include "platform/sound/alsa_master.hpp"
#include "platform/sound/mixer_file.hpp"
#include "platform/sound/sound_card_tap.hpp"
#include "platform/sound/sound_messages.hpp"
#include "platform/system/files.hpp"

namespace {

constexpr size_t CLIENT_INPUT_LIMIT = 2 * MESSAGE_MAX_PAYLOAD;
// How often a server with no client looks whether its drives have stopped playing.
constexpr int PLAYING_CHECK_MS = 1000;
// The listening socket, the stop descriptor, the page's change wake-up and the session bus
// come first.
constexpr size_t FIRST_CLIENT_WAIT = 4;

struct ServerClient {
    int fd = -1;
    std::vector<uint8_t> input;
    bool player = false;  // a player on screen, which takes the bus's commands
};

// The drives on the desktop's session bus, and who takes the bus's commands.
struct ServerRemote {
    ServerMprisDrives drives;
    MprisBus bus;
};

void open_bus(ServerRemote& remote, const DriveServerSetup& setup) {
    if (setup.mpris && !setup.bus_address.empty() && !mpris_on(remote.bus))
        mpris_open(remote.bus, setup.bus_address.c_str(), remote.drives, setup.desktop_entry);
}

// The bus's commands go to the player attached last that is still there.
void choose_player(ServerRemote& remote, const std::vector<ServerClient>& clients) {
    remote.drives.player_fd = -1;
    for (const ServerClient& client : clients)
        if (client.player) remote.drives.player_fd = client.fd;
}

bool same_file(const std::string& path, ino_t inode, dev_t device) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_ino == inode && info.st_dev == device;
}

int lock_name(const std::string& lock_path) {
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void unlock_name(int fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

void close_place(DriveServerPlace& place) {
    if (place.page.base) ::munmap(place.page.base, place.page.size);
    place.page = {};
    for (int* fd : {&place.listen_fd, &place.state_fd, &place.state_read_fd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool any_drive_playing(const std::vector<DriveState>& states, double now) {
    return std::any_of(states.begin(), states.end(),
                       [now](const DriveState& state) { return drive_transport(state, now) == TRANSPORT_PLAYING; });
}

// The page's writers: the server's loop and the drives' audio threads. Each writes a drive's
// slot with that drive's lock held, so the page takes a drive's changes in the order they were
// made; `lock` keeps two writers out of the sequence at once. An audio thread that writes a
// change of its drive's state (not only its heard position) wakes the loop through `changed`,
// which tells the clients.
struct PageWriter {
    DrivePage& page;
    std::mutex lock;
    SinkWakeup changed;
    std::vector<uint32_t> written_generation;  // guarded by lock
};

void write_slot(PageWriter& writer, size_t index, const DriveState& state) {
    std::lock_guard<std::mutex> hold(writer.lock);
    drive_page_begin_write(writer.page);
    drive_page_write_slot(writer.page, static_cast<int16_t>(index), state);
    drive_page_end_write(writer.page);
    if (writer.written_generation.size() <= index) writer.written_generation.resize(index + 1);
    if (writer.written_generation[index] != state.generation) {
        writer.written_generation[index] = state.generation;
        writer.changed.signal();
    }
}

// Tells every client that a drive changed, so that a player asleep looks again. A client
// whose socket is full has notices enough waiting.
void tell_clients(const std::vector<ServerClient>& clients) {
    const std::vector<uint8_t> notice = encode_message(MSG_DRIVES_CHANGED, {});
    for (const ServerClient& client : clients) {
        const ssize_t sent = ::send(client.fd, notice.data(), notice.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)sent;
    }
}

// Copies the drives' states into the page where they differ from what the loop last wrote.
void publish_states(PageWriter& writer, LocalDrives& local, std::vector<DriveState>& shown) {
    const bool first = shown.size() != local.drive_count();
    shown.resize(local.drive_count());
    for (size_t i = 0; i < shown.size(); ++i) {
        local.with_drive(i, [&](const DriveState& state) {
            if (!first && std::memcmp(&state, &shown[i], sizeof state) == 0) return;
            write_slot(writer, i, state);
            shown[i] = state;
        });
    }
}

// What the drives keep for the next server, as last written.
struct KeptStates {
    std::vector<DriveState> states;
    std::vector<size_t> changer_slots;
};

// Writes the kept file when a kept part of a drive changed since it was last written: a door, a
// lock, a volume, a command to the transport, a play that ended; not a play moving on.
void keep_states(LocalDrives& local, const std::vector<DriveState>& shown, const DriveServerSetup& setup,
                 KeptStates& written) {
    if (setup.address.kept_path.empty() || shown.size() != local.drive_count()) return;
    std::vector<size_t> slots(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) slots[i] = local.changer_slot(i);
    bool changed = written.states.size() != shown.size() || written.changer_slots != slots;
    for (size_t i = 0; !changed && i < shown.size(); ++i) changed = kept_parts_differ(shown[i], written.states[i]);
    if (!changed) return;
    const double now = monotonic_seconds(), wall = wall_seconds();
    std::vector<KeptDrive> kept;
    for (size_t i = 0; i < shown.size(); ++i)
        kept.push_back(keep_drive(shown[i], i, local.drive_entries()[i].path, slots[i], now, wall));
    try {
        write_file_atomic(setup.address.kept_path, format_kept_drives(kept));
        written = KeptStates{shown, slots};
    } catch (const std::exception&) {
        // Tried again at the next change; the drives go on meanwhile.
    }
}

// A new server takes up what the drives kept when the last one left or died.
void restore_states(LocalDrives& local, const DriveServerSetup& setup) {
    std::string bytes, problem;
    if (setup.address.kept_path.empty() || !read_file_bytes(setup.address.kept_path, STATE_FILE_LIMIT, bytes, problem))
        return;
    const double wall = wall_seconds();
    for (const KeptDrive& kept : parse_kept_drives(bytes)) {
        if (kept.index < local.drive_count() && kept.source == local.drive_entries()[kept.index].path)
            local.restore_drive(kept.index, kept, wall);
    }
}

void accept_client(DriveServerPlace& place, std::vector<ServerClient>& clients) {
    while (true) {
        int fd = ::accept4(place.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred peer{};
        socklen_t length = sizeof peer;
        // Only our own user's players may move our drives.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        WelcomeInfo welcome{DRIVE_PROTOCOL_VERSION, static_cast<uint32_t>(sizeof(DriveState)),
                            static_cast<uint32_t>(place.page.size), static_cast<int32_t>(::getpid())};
        if (!send_bytes(fd, encode_message(MSG_WELCOME, encode_welcome(welcome)), place.state_read_fd)) {
            ::close(fd);
            continue;
        }
        clients.push_back(ServerClient{fd, {}});
    }
}

// Answers every whole message the client has sent; false when the client is to be dropped.
bool serve_client(DriverService& drives, LocalDrives& local, PageWriter& writer, const DriveServerSetup& setup,
                  std::vector<DriveState>& shown, KeptStates& kept, ServerRemote& remote, ServerClient& client) {
    bool open = true;
    while (true) {
        uint8_t chunk[4096];
        ssize_t got = ::recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            client.input.insert(client.input.end(), chunk, chunk + got);
            if (client.input.size() > CLIENT_INPUT_LIMIT) return false;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) open = false;
        break;
    }
    Message message;
    while (true) {
        MessageTake take = take_message(client.input, message);
        if (take == MessageTake::MALFORMED) return false;
        if (take == MessageTake::INCOMPLETE) break;
        std::vector<uint8_t> answer;
        if (message.type == MSG_DRIVE_REQUEST) {
            int16_t drive = 0;
            DeviceRequest request;
            std::vector<uint8_t> control;
            if (!decode_drive_request(message.payload, drive, request, control)) return false;
            drives.send_request(drive, request);
            publish_states(writer, local, shown);
            // Kept before it is answered: a server killed after the answer has kept it.
            keep_states(local, shown, setup, kept);
            answer = encode_message(MSG_DRIVE_REPLY, encode_drive_reply(request));
        } else if (message.type == MSG_SOUND_FETCH && setup.card) {
            int64_t cursor = 0;
            bool carry_on = false;
            if (!decode_sound_fetch(message.payload, cursor, carry_on)) return false;
            SoundBlock block;
            setup.card->fetch(cursor, monotonic_seconds(), block, carry_on);
            answer = encode_message(MSG_SOUND_BLOCK, encode_sound_block(block));
        } else if (message.type == MSG_MIXER_WRITE && setup.card) {
            uint8_t index = 0, value = 0;
            if (!decode_mixer_write(message.payload, index, value)) return false;
            setup.card->mixer_write(index, value);
            local.wake_audio();
            // Kept as a card keeps them: the next server of this user starts with them.
            if (!setup.mixer_path.empty()) save_mixer_file(setup.mixer_path, setup.card->mixer());
            continue;
        } else if (message.type == MSG_TITLES_FETCH) {
            if (message.payload.size() != 2) return false;
            const auto drive = static_cast<int16_t>(message.payload[0] | (message.payload[1] << 8));
            answer = encode_message(MSG_TITLES, encode_carried_titles(drives.disc_titles(drive)));
        } else if (message.type == MSG_PING) {
            answer = encode_message(MSG_PING, {});
        } else if (message.type == MSG_PLAYER_ATTACH) {
            if (message.payload.size() != 3) return false;
            client.player = true;
            remote.drives.player_fd = client.fd;
            remote.drives.current_drive = static_cast<int16_t>(message.payload[0] | (message.payload[1] << 8));
            if (message.payload[2])
                open_bus(remote, setup);
            else
                mpris_close(remote.bus);
            continue;
        } else if (message.type == MSG_PLAYER_TITLES) {
            PlayerTitles titles;
            if (!decode_player_titles(message.payload, titles)) return false;
            const int index = titles.drive - FIRST_LOCAL_DRIVE;
            if (index >= 0 && static_cast<size_t>(index) < remote.drives.titles.size())
                remote.drives.titles[static_cast<size_t>(index)] = std::move(titles);
            continue;
        } else if (message.type == MSG_PLAYER_MODES) {
            uint8_t loop = 0;
            bool shuffle = false;
            if (!decode_player_modes(message.payload, loop, shuffle)) return false;
            remote.drives.loop = static_cast<MprisLoop>(loop);
            remote.drives.shuffle = shuffle;
            continue;
        } else if (message.type == MSG_UNSUPPORTED) {
            continue;
        } else {
            answer = encode_message(MSG_UNSUPPORTED, {message.type});
        }
        if (!send_bytes(client.fd, answer)) return false;
    }
    return open;
}

}  // namespace

void signal_drive_server_ready(int& ready_fd) {
    if (ready_fd < 0) return;
    const char byte = 'R';
    while (::write(ready_fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready_fd);
    ready_fd = -1;
}

DriveServerClaim claim_drive_server(const DriveServerSetup& setup, DriveServerPlace& place) {
    const DriveServerAddress& address = setup.address;
    sockaddr_un socket_address;
    if (!unix_socket_address(address.socket_path, socket_address)) return DriveServerClaim::FAILED;

    int lock = lock_name(address.lock_path);
    if (lock < 0) return DriveServerClaim::FAILED;
    int failure = 0;
    int probe = connect_unix_socket(address.socket_path, &failure);
    // A server whose queue is full (it is stopped, or very busy) is there all the same.
    if (probe >= 0 || failure == EAGAIN) {
        if (probe >= 0) ::close(probe);
        unlock_name(lock);
        return DriveServerClaim::ALREADY_RUNNING;
    }
    // Nothing answers: what lies there was left by a server that died.
    ::unlink(address.socket_path.c_str());
    ::unlink(address.state_path.c_str());

    auto fail = [&]() {
        close_place(place);
        ::unlink(address.socket_path.c_str());
        ::unlink(address.state_path.c_str());
        unlock_name(lock);
        return DriveServerClaim::FAILED;
    };

    const size_t size = drive_page_size(setup.drive_count);
    place.state_fd = ::open(address.state_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (place.state_fd < 0 || ::ftruncate(place.state_fd, static_cast<off_t>(size)) != 0) return fail();
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, place.state_fd, 0);
    if (base == MAP_FAILED) return fail();
    place.page = DrivePage{static_cast<uint8_t*>(base), size};
    drive_page_format(place.page, setup.drive_count, setup.first_drive, static_cast<int32_t>(::getpid()));
    place.state_read_fd = ::open(address.state_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (place.state_read_fd < 0) return fail();

    place.listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (place.listen_fd < 0) return fail();
    if (::bind(place.listen_fd, reinterpret_cast<sockaddr*>(&socket_address), sizeof socket_address) != 0)
        return fail();
    ::chmod(address.socket_path.c_str(), 0600);
    if (::listen(place.listen_fd, 16) != 0) return fail();
    unlock_name(lock);
    return DriveServerClaim::CLAIMED;
}

void release_drive_server(DriveServerPlace& place, const DriveServerSetup& setup) {
    const DriveServerAddress& address = setup.address;
    int lock = lock_name(address.lock_path);
    struct stat state_info {};
    const bool have_state = place.state_fd >= 0 && ::fstat(place.state_fd, &state_info) == 0;
    // Unlink only what is still ours, in case someone cleared the folder and another server came:
    // with our listener closed, a socket that still answers is another server's.
    bool socket_ours = place.listen_fd >= 0;
    if (place.listen_fd >= 0) {
        ::close(place.listen_fd);
        place.listen_fd = -1;
        int failure = 0;
        int probe = connect_unix_socket(address.socket_path, &failure);
        if (probe >= 0 || failure == EAGAIN) {
            socket_ours = false;
            if (probe >= 0) ::close(probe);
        }
    }
    if (socket_ours) ::unlink(address.socket_path.c_str());
    if (have_state && same_file(address.state_path, state_info.st_ino, state_info.st_dev))
        ::unlink(address.state_path.c_str());
    close_place(place);
    unlock_name(lock);
}

void serve_drives(DriverService& drives, LocalDrives& local, DriveServerPlace& place, const DriveServerSetup& setup) {
    restore_states(local, setup);
    PageWriter writer{place.page, {}, {}, {}};
    std::vector<DriveState> shown;
    KeptStates kept;
    publish_states(writer, local, shown);
    keep_states(local, shown, setup, kept);
    writer.changed.take();  // the first look is no change anybody has missed
    // A playing drive's audio thread writes its heard position into the page itself: the loop
    // sleeps while the drives play and only requests come.
    local.publish_heard_with([&writer](size_t index, const DriveState& state) { write_slot(writer, index, state); });
    std::vector<ServerClient> clients;
    ServerRemote remote{ServerMprisDrives(drives, local), {}};
    open_bus(remote, setup);
    mpris_step(remote.bus, monotonic_seconds());
    double idle_since = monotonic_seconds();
    while (true) {
        const double now = monotonic_seconds();
        int timeout_ms = -1;
        if (clients.empty()) {
            if (any_drive_playing(shown, now)) {
                idle_since = now;
                timeout_ms = PLAYING_CHECK_MS;
            } else {
                const double left = idle_since + setup.idle_seconds - now;
                if (left <= 0) break;
                timeout_ms = static_cast<int>(std::ceil(left * 1000));
            }
        }
        pollfd bus_wait{};
        int bus_timeout_ms = -1;
        mpris_wait(remote.bus, now, bus_wait, bus_timeout_ms);
        if (bus_timeout_ms >= 0 && (timeout_ms < 0 || bus_timeout_ms < timeout_ms)) timeout_ms = bus_timeout_ms;
        std::vector<pollfd> waits;
        waits.push_back(pollfd{place.listen_fd, POLLIN, 0});
        waits.push_back(pollfd{setup.stop_fd, POLLIN, 0});  // poll skips a negative descriptor
        waits.push_back(pollfd{writer.changed.fd(), POLLIN, 0});
        waits.push_back(bus_wait);
        for (const ServerClient& client : clients) waits.push_back(pollfd{client.fd, POLLIN, 0});
        int ready = ::poll(waits.data(), waits.size(), timeout_ms);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            // Sees a play that ended while nobody asked, and what the bus asked.
            mpris_step(remote.bus, monotonic_seconds());
            publish_states(writer, local, shown);
            keep_states(local, shown, setup, kept);
            if (writer.changed.take()) tell_clients(clients);
            continue;
        }
        if (waits[1].revents) break;
        for (size_t i = clients.size(); i-- > 0;) {
            if (!waits[i + FIRST_CLIENT_WAIT].revents) continue;
            if (!serve_client(drives, local, writer, setup, shown, kept, remote, clients[i])) {
                ::close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
                choose_player(remote, clients);
                if (clients.empty()) idle_since = monotonic_seconds();
            }
        }
        if (waits[0].revents) accept_client(place, clients);
        // The bus's commands change the drives before the page shows them.
        mpris_step(remote.bus, monotonic_seconds());
        publish_states(writer, local, shown);
        keep_states(local, shown, setup, kept);
        if (writer.changed.take()) tell_clients(clients);
    }
    mpris_close(remote.bus);
    // The page goes with the name: no audio thread may write into it after.
    local.publish_heard_with({});
    for (ServerClient& client : clients) ::close(client.fd);
    release_drive_server(place, setup);
}

int drive_server_main(int argc, char** argv) {
    int ready_fd = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--ready-fd=", 0) == 0) ready_fd = std::atoi(word.c_str() + 11);
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    sigset_t leave;
    sigemptyset(&leave);
    sigaddset(&leave, SIGTERM);
    sigaddset(&leave, SIGINT);
    ::sigprocmask(SIG_BLOCK, &leave, nullptr);
    int stop_fd = ::signalfd(-1, &leave, SFD_CLOEXEC | SFD_NONBLOCK);

    const char* cdrom = std::getenv("TUNEDEK_CDROM");
    const char* audio = std::getenv("TUNEDEK_AUDIO");
    char cwd_text[4096];
    const std::string cwd = ::getcwd(cwd_text, sizeof cwd_text) ? cwd_text : "/";
    // Relative paths are made absolute before the server leaves the folder it was started in.
    const std::string resolved = resolve_drive_list(cdrom, cwd);
    std::vector<DriveEntry> entries = parse_drive_list(cdrom ? resolved.c_str() : nullptr);
    if (entries.size() > MAX_LOCAL_DRIVES) entries.resize(MAX_LOCAL_DRIVES);
    const std::string directory = drive_runtime_directory();
    if (entries.empty() || !make_private_directory(directory)) {
        if (ready_fd >= 0) ::close(ready_fd);
        return 1;
    }

    DriveServerSetup setup;
    setup.address = drive_server_address(directory, drive_config_name(drive_config_key(cdrom, audio, cwd)));
    setup.drive_count = static_cast<int16_t>(entries.size());
    setup.first_drive = FIRST_LOCAL_DRIVE;
    setup.idle_seconds = drive_idle_seconds(std::getenv("TUNEDEK_DRIVE_IDLE"));
    setup.stop_fd = stop_fd;
    const char* bus_address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    setup.bus_address = bus_address ? bus_address : "";
    setup.mpris = mpris_wanted(std::getenv("TUNEDEK_MPRIS"));
    setup.desktop_entry =
        installed_desktop_entry(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"));
    DriveServerPlace place;
    switch (claim_drive_server(setup, place)) {
        case DriveServerClaim::ALREADY_RUNNING:
            signal_drive_server_ready(ready_fd);
            return 0;
        case DriveServerClaim::FAILED:
            if (ready_fd >= 0) ::close(ready_fd);
            return 1;
        case DriveServerClaim::CLAIMED:
            break;
    }
    // Hold no folder busy for as long as the drives stay resident.
    [[maybe_unused]] const int moved = ::chdir("/");
    SystemClock clock;
    // The sound card hears the drives; through ALSA its master is the machine's Master control.
    const AudioChoice choice = resolve_audio_choice(parse_audio_choice(audio));
    SoundCard card(choice.kind == AUDIO_ALSA ? make_alsa_master(choice.device) : nullptr);
    setup.card = &card;
    setup.mixer_path = mixer_file_path(directory);
    Sb16Mixer kept;
    if (load_mixer_file(setup.mixer_path, kept)) card.restore_mixer(kept);
    SoundCardTap tap(card);
    DriveAudioSetup audio_setup = drive_audio_from(choice, clock);
    audio_setup.tap = &tap;
    LocalDrives drives(entries, clock, audio_setup);
    signal_drive_server_ready(ready_fd);
    serve_drives(drives, drives, place, setup);
    if (stop_fd >= 0) ::close(stop_fd);
    return 0;
}
