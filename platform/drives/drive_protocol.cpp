/*
 * Turns a drive configuration into file names, frames messages on a local socket and publishes
 * drive states in shared memory. The configuration text is hashed into a name, so that players
 * with the same settings arrive at the same socket and page. Messages pass through an encoder,
 * send_bytes, receive_message and take_message before a decoder reads the payload. The page goes a
 * different way: a writer brackets its slot writes with two counter steps, and readers copy a slot
 * and retry when the counter moved. Nothing is kept here between calls; buffers, descriptors and
 * mappings belong to the caller.
 */
#include "platform/drives/drive_protocol.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/drives/cd_device.hpp"
#include "platform/drives/drive_table.hpp"

namespace {

// Low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Appends by resize and copy: g++ 12 misreads vector::insert of a pointer range as out of bounds.
void put_bytes(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
    // An empty block may come with a null pointer, which memcpy must not be given even for a count
    // of zero.
    if (count == 0) return;
    const size_t at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, bytes, count);
}

constexpr size_t REQUEST_SIZE = sizeof(DeviceRequest::bytes);

// The request bytes, the control block's length and the control block.
void put_blocks(std::vector<uint8_t>& out, const DeviceRequest& request) {
    put_bytes(out, request.bytes.data(), REQUEST_SIZE);
    // A request without a control block goes out with length 0 even if control_length holds
    // something else, so the length agrees with the bytes that follow.
    const uint16_t length = request.control ? request.control_length : 0;
    put16(out, length);
    put_bytes(out, request.control, length);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t get32(const uint8_t* p) {
    // Each byte is widened before its shift, as a top byte of 0x80 or more would overflow a signed
    // int when moved up by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Whether the blocks that put_blocks wrote from `at` fill the rest of the payload exactly.
bool blocks_fit(const std::vector<uint8_t>& payload, size_t at, uint16_t& control_length) {
    // The length word may be read only once it is known to be there: with 26 request bytes and
    // `at` 2, that takes 30 bytes. The equality below then refuses both a cut-off block and
    // trailing bytes.
    if (payload.size() < at + REQUEST_SIZE + 2) return false;
    control_length = get16(&payload[at + REQUEST_SIZE]);
    return payload.size() == at + REQUEST_SIZE + 2 + control_length;
}

// A const DrivePage still gives a writable header, since the const covers the pointer and not the
// memory. The page must be mapped and at least a header long.
DrivePageHeader& header_of(const DrivePage& page) { return *reinterpret_cast<DrivePageHeader*>(page.base); }

// Slots follow the header without a gap. The index is not checked here, so the callers bound it by
// drive_count first.
uint64_t* slot_words(const DrivePage& page, int16_t index) {
    return reinterpret_cast<uint64_t*>(page.base + sizeof(DrivePageHeader)) +
           static_cast<size_t>(index) * DRIVE_SLOT_WORDS;
}

}  // namespace

double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- Where the server lives -------------------------------------------------------------------

std::string drive_runtime_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return std::string(runtime) + "/tunedek";
    // Taken when the variable is unset, relative or not a directory. /tmp is shared by all users,
    // so the uid keeps their folders apart.
    return "/tmp/tunedek-" + std::to_string(::getuid());
}

bool make_private_directory(const std::string& path, std::string* problem) {
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    struct stat info {};
    // A folder that already exists goes on to the checks below. lstat does not follow a symbolic
    // link, so a link to a folder fails the S_ISDIR test instead of passing as its target.
    if ((::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(path.c_str(), &info) != 0)
        return refuse("Cannot make " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return refuse("Not a folder: " + path + "; remove it or set XDG_RUNTIME_DIR");
    if (info.st_uid != ::geteuid()) return refuse("Another user owns " + path + ": set XDG_RUNTIME_DIR");
    // One permission bit for the group or others is enough to refuse: 0750 & 077 leaves 050. The
    // mode is reported, not changed.
    if (info.st_mode & 077) return refuse("Others may enter " + path + ": chmod 700 it or remove it");
    return true;
}

std::string resolve_drive_list(const char* tunedek_cdrom, const std::string& cwd) {
    if (!tunedek_cdrom) {
        // The drives found, so that a drive plugged in or taken out is served by a server of its own.
        std::string found = "<unset>";
        // The marker stays in front, so finding /dev/sr0 gives "<unset>;/dev/sr0", which differs
        // from a setting that names /dev/sr0 itself.
        for (const std::string& device : find_cd_devices()) found += ";" + device;
        return found;
    }
    std::string resolved;
    for (const DriveEntry& entry : parse_drive_list(tunedek_cdrom)) {
        // Just these three kinds are taken relative to `cwd`; the path of another kind is kept as
        // parsed. With `cwd` /music, a cue sheet a.cue becomes /music/a.cue.
        const bool names_a_file =
            entry.kind == DRIVE_DISC_FILE || entry.kind == DRIVE_CUE_SHEET || entry.kind == DRIVE_FOLDER;
        if (!resolved.empty()) resolved += ';';
        resolved += names_a_file && entry.path[0] != '/' ? cwd + "/" + entry.path : entry.path;
    }
    return resolved;
}

std::string drive_config_key(const char* tunedek_cdrom, const char* tunedek_audio, const std::string& cwd) {
    // An empty setting counts as unset, so both lead to the same server.
    std::string audio = tunedek_audio && tunedek_audio[0] ? tunedek_audio : "alsa";
    // The size of DriveState is part of the key, so builds whose states differ in size get
    // different sockets even if the version was not raised.
    return "protocol " + std::to_string(DRIVE_PROTOCOL_VERSION) + "/" + std::to_string(sizeof(DriveState)) +
           "\ncdrom " + resolve_drive_list(tunedek_cdrom, cwd) + "\naudio " + audio;
}

std::string drive_config_name(const std::string& key) {
    // The name must come out alike in separate programs, which std::hash does not promise.
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    // Taken as unsigned, since a negative char would be sign-extended and flip the upper bits of
    // the hash too.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // Sixteen digits and the closing zero; %016llx keeps leading zeros, so the name's length is
    // fixed.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

DriveServerAddress drive_server_address(const std::string& directory, const std::string& name) {
    return {directory, directory + "/" + name + ".sock", directory + "/" + name + ".state",
            directory + "/" + name + ".lock", directory + "/" + name + ".drives"};
}

double drive_idle_seconds(const char* tunedek_drive_idle) {
    if (!tunedek_drive_idle || !tunedek_drive_idle[0]) return 60;
    char* end = nullptr;
    double seconds = std::strtod(tunedek_drive_idle, &end);
    // The whole text must be a number: "90" gives 90, while "90s" stops at the s and gives 60.
    // strtod also accepts "inf" and "nan", hence the isfinite test. Zero is allowed.
    if (end == tunedek_drive_idle || *end != '\0' || !std::isfinite(seconds) || seconds < 0) return 60;
    return seconds;
}

// ---- Messages ---------------------------------------------------------------------------------

std::vector<uint8_t> encode_message(uint8_t type, const std::vector<uint8_t>& payload) {
    // An empty payload still makes a full header: MSG_PING goes out as 0A and seven zero bytes.
    // The payload must stay within MESSAGE_MAX_PAYLOAD, as take_message refuses a longer one.
    std::vector<uint8_t> out{type, 0, 0, 0};
    put32(out, static_cast<uint32_t>(payload.size()));
    put_bytes(out, payload.data(), payload.size());
    return out;
}

MessageTake take_message(std::vector<uint8_t>& buffer, Message& message) {
    if (buffer.size() < MESSAGE_HEADER_SIZE) return MessageTake::INCOMPLETE;
    if (buffer[1] || buffer[2] || buffer[3]) return MessageTake::MALFORMED;
    uint32_t length = get32(&buffer[4]);
    // Tested before waiting for the payload, so that a nonsense length is refused at once and the
    // buffer does not grow towards it.
    if (length > MESSAGE_MAX_PAYLOAD) return MessageTake::MALFORMED;
    if (buffer.size() < MESSAGE_HEADER_SIZE + length) return MessageTake::INCOMPLETE;
    message.type = buffer[0];
    message.payload.assign(buffer.begin() + MESSAGE_HEADER_SIZE, buffer.begin() + MESSAGE_HEADER_SIZE + length);
    // What follows the message stays for the next call: of 15 bytes holding a 5-byte payload, 13
    // go and 2 remain. The other results leave the buffer as it was.
    buffer.erase(buffer.begin(), buffer.begin() + MESSAGE_HEADER_SIZE + length);
    return MessageTake::TAKEN;
}

std::vector<uint8_t> encode_welcome(const WelcomeInfo& info) {
    std::vector<uint8_t> out;
    put32(out, info.version);
    put32(out, info.state_size);
    put32(out, info.page_size);
    put32(out, static_cast<uint32_t>(info.server_pid));
    return out;
}

bool decode_welcome(const std::vector<uint8_t>& payload, WelcomeInfo& info) {
    // Four dwords are needed; a longer payload passes and its extra bytes are ignored. Whether the
    // version and sizes suit is left to the caller.
    if (payload.size() < 16) return false;
    info.version = get32(&payload[0]);
    info.state_size = get32(&payload[4]);
    info.page_size = get32(&payload[8]);
    info.server_pid = static_cast<int32_t>(get32(&payload[12]));
    return true;
}

std::vector<uint8_t> encode_drive_request(int16_t drive, const DeviceRequest& request) {
    std::vector<uint8_t> out;
    put16(out, static_cast<uint16_t>(drive));
    put_blocks(out, request);
    return out;
}

bool decode_drive_request(const std::vector<uint8_t>& payload, int16_t& drive, DeviceRequest& request,
                          std::vector<uint8_t>& control) {
    uint16_t length = 0;
    if (!blocks_fit(payload, 2, length)) return false;
    drive = static_cast<int16_t>(get16(&payload[0]));
    std::memcpy(request.bytes.data(), &payload[2], REQUEST_SIZE);
    control.assign(payload.end() - length, payload.end());
    // Points into the caller's `control`, which must outlive the request and not be resized while
    // it is in use.
    request.control = control.empty() ? nullptr : control.data();
    request.control_length = length;
    return true;
}

// The reply names no drive, so the receiver must know from the order of answers which request it
// belongs to.
std::vector<uint8_t> encode_drive_reply(const DeviceRequest& request) {
    std::vector<uint8_t> out;
    put_blocks(out, request);
    return out;
}

bool decode_drive_reply(const std::vector<uint8_t>& payload, DeviceRequest& request) {
    uint16_t length = 0;
    if (!blocks_fit(payload, 0, length)) return false;
    std::memcpy(request.bytes.data(), payload.data(), REQUEST_SIZE);
    if (request.control) {
        // The caller's block sets the limit: 40 bytes sent for a block of 20 copy 20.
        // control_length itself is not changed, so a shorter answer leaves the rest of the block
        // as it was.
        const size_t copied = std::min<size_t>(length, request.control_length);
        if (copied) std::memcpy(request.control, &*(payload.end() - length), copied);
    }
    return true;
}

// ---- Socket helpers ---------------------------------------------------------------------------

bool send_bytes(int socket_fd, const std::vector<uint8_t>& bytes, int fd_to_send) {
    size_t done = 0;
    // sendmsg may take part of the bytes, so the loop goes on from `done`. On false, part of a
    // message may already have gone out, and the stream can no longer carry a new one. With empty
    // `bytes` the loop does not run and the descriptor is not passed either.
    while (done < bytes.size()) {
        iovec part{const_cast<uint8_t*>(bytes.data()) + done, bytes.size() - done};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
        // The descriptor rides with the first bytes that get through. A retry before any were sent
        // attaches it again; later pieces must not, or the peer would receive duplicates.
        if (fd_to_send >= 0 && done == 0) {
            header.msg_control = room;
            header.msg_controllen = sizeof room;
            cmsghdr* rights = CMSG_FIRSTHDR(&header);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &fd_to_send, sizeof(int));
        }
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process.
        ssize_t sent = ::sendmsg(socket_fd, &header, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer's buffer is full; wait a little for it rather than drop a half message.
            pollfd wait{socket_fd, POLLOUT, 0};
            // The second counts for each wait, not for the whole message, so a peer that reads
            // slowly but steadily can hold the call longer.
            if (::poll(&wait, 1, 1000) <= 0) return false;
            continue;
        }
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool receive_message(int socket_fd, std::vector<uint8_t>& buffer, Message& message, double timeout_seconds,
                     int* received_fd) {
    const double deadline = monotonic_seconds() + timeout_seconds;
    while (true) {
        // The buffer is tried before the socket, since an earlier read may have brought several
        // messages. A timeout of 0 thus takes a message already buffered but reads nothing new.
        switch (take_message(buffer, message)) {
            case MessageTake::TAKEN:
                return true;
            case MessageTake::MALFORMED:
                return false;
            case MessageTake::INCOMPLETE:
                break;
        }
        const double left = deadline - monotonic_seconds();
        if (left <= 0) return false;
        pollfd wait{socket_fd, POLLIN, 0};
        // Rounded up, because a remaining 0.4 ms cut to 0 would make poll return at once and give
        // up early.
        int ready = ::poll(&wait, 1, static_cast<int>(std::ceil(left * 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        uint8_t chunk[4096];
        iovec part{chunk, sizeof chunk};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
        header.msg_control = room;
        header.msg_controllen = sizeof room;
        ssize_t got = ::recvmsg(socket_fd, &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero means the peer has closed the connection.
        if (got <= 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
            // The caller must set *received_fd to -1 beforehand, or the descriptor is closed like
            // a surplus one. Once stored it is the caller's to close, even if the call later
            // returns false.
            if (received_fd && *received_fd < 0)
                *received_fd = fd;
            else
                ::close(fd);
        }
        put_bytes(buffer, chunk, static_cast<size_t>(got));
    }
}

bool unix_socket_address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, as the closing zero needs a place: with the 108 bytes Linux gives,
    // the longest path is 107.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connect_unix_socket(const std::string& path, int* failure) {
    const auto fail = [&](int err) {
        if (failure) *failure = err;
        return -1;
    };
    sockaddr_un address;
    if (!unix_socket_address(path, address)) return fail(ENAMETOOLONG);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(errno);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    // Connected at once, as a local socket is; from here on the socket blocks as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// ---- The shared page --------------------------------------------------------------------------

size_t drive_page_size(int16_t drive_count) {
    // A negative count is taken as zero, leaving the bare header, instead of turning into a huge
    // size.
    return sizeof(DrivePageHeader) + static_cast<size_t>(drive_count > 0 ? drive_count : 0) * DRIVE_SLOT_WORDS * 8;
}

void drive_page_format(DrivePage& page, int16_t drive_count, int16_t first_drive, int32_t server_pid) {
    // Constructs the header in the mapped memory, which must be suitably aligned. The slots are
    // not touched, so they rely on the memory being zeroed already.
    auto* header = new (page.base) DrivePageHeader{};
    header->magic = DRIVE_PAGE_MAGIC;
    header->version = DRIVE_PROTOCOL_VERSION;
    header->state_size = sizeof(DriveState);
    header->slot_words = DRIVE_SLOT_WORDS;
    header->drive_count = drive_count;
    header->first_drive = first_drive;
    header->server_pid = server_pid;
    // Zero is even, so the page counts as not being written and its slots can be read at once.
    header->sequence.store(0, std::memory_order_release);
}

bool drive_page_valid(const DrivePage& page) {
    // Both tests come before the header is looked at, as a short mapping may end inside it.
    if (!page.base || page.size < sizeof(DrivePageHeader)) return false;
    const DrivePageHeader& header = header_of(page);
    // drive_count must be non-negative before it is used to work out the size. A mapping larger
    // than needed passes.
    return header.magic == DRIVE_PAGE_MAGIC && header.version == DRIVE_PROTOCOL_VERSION &&
           header.state_size == sizeof(DriveState) && header.slot_words == DRIVE_SLOT_WORDS &&
           header.drive_count >= 0 && page.size >= drive_page_size(header.drive_count);
}

// There must be a single writer, and each begin needs its end: the counter goes from 4 to 5 here
// and to 6 in drive_page_end_write. The load and store are not one atomic step, so two writers
// could lose a count.
void drive_page_begin_write(DrivePage& page) {
    auto& sequence = header_of(page).sequence;
    sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Keeps the slot writes behind the odd counter; without it a reader could copy new words and
    // still find the old even number.
    std::atomic_thread_fence(std::memory_order_release);
}

void drive_page_write_slot(DrivePage& page, int16_t index, const DriveState& state) {
    if (index < 0 || index >= header_of(page).drive_count) return;
    // Zeroed so that the tail of the last word is defined: a state of 20 bytes would fill 3 words,
    // 24 bytes in all.
    uint64_t words[DRIVE_SLOT_WORDS] = {};
    std::memcpy(words, &state, sizeof state);
    uint64_t* slot = slot_words(page, index);
    for (size_t i = 0; i < DRIVE_SLOT_WORDS; ++i)
        std::atomic_ref<uint64_t>(slot[i]).store(words[i], std::memory_order_relaxed);
}

void drive_page_end_write(DrivePage& page) {
    auto& sequence = header_of(page).sequence;
    // The release makes the slot words visible to a reader that sees this even number with an
    // acquire load.
    sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool drive_page_read_slot(const DrivePage& page, int16_t index, DriveState& state) {
    if (!drive_page_valid(page) || index < 0 || index >= header_of(page).drive_count) return false;
    auto& sequence = header_of(page).sequence;
    uint64_t* slot = slot_words(page, index);
    uint64_t words[DRIVE_SLOT_WORDS];
    // A write takes microseconds; a counter that stays odd this long means the writer died in it.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        // Odd means a write is under way, so copying would be wasted.
        if ((before & 1) == 0) {
            for (size_t i = 0; i < DRIVE_SLOT_WORDS; ++i)
                words[i] = std::atomic_ref<uint64_t>(slot[i]).load(std::memory_order_relaxed);
            // Keeps the word loads ahead of the second look at the counter, which could otherwise
            // miss a write that began during the copy.
            std::atomic_thread_fence(std::memory_order_acquire);
            // If the counter read 4 before and 5 or 6 now, the copy may mix two states and is
            // dropped. `state` is written only after this test, so on failure it keeps its old
            // contents.
            if (sequence.load(std::memory_order_relaxed) == before) {
                std::memcpy(&state, words, sizeof state);
                return true;
            }
        }
        // The first 16 tries spin, enough for a short write. After that the processor is given up
        // between tries, so that a writer waiting for it can finish.
        if (attempt >= 16) sched_yield();
    }
    return false;
}
