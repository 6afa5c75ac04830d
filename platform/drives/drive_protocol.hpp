#pragma once
// How a player and the resident drive server meet: where the server of a drive configuration
// lives, the messages on its socket, and the shared page in which it publishes the drives'
// states so that a player reads the position without a round trip.
#include <sys/un.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/driver_service.hpp"
#include "platform/drives/virtual_drive.hpp"

// Raised whenever the messages or the shared page change shape; it is part of the server's name,
// so a player of another build never talks to a server that reads its bytes differently.
constexpr uint32_t DRIVE_PROTOCOL_VERSION = 6;

// The clock the drives' states are timed by, in the server and in every client alike
// (steady_clock is CLOCK_MONOTONIC, one clock for all processes).
double monotonic_seconds();

// ---- Where the server lives -------------------------------------------------------------------

struct DriveServerAddress {
    std::string directory;    // private to the user: mode 0700, owned by us
    std::string socket_path;  // <directory>/<name>.sock
    std::string state_path;   // <directory>/<name>.state, the shared page
    std::string lock_path;    // <directory>/<name>.lock, held while a server takes or leaves the name
    std::string kept_path;    // <directory>/<name>.drives, what the drives keep from one server to the next
};

// $XDG_RUNTIME_DIR/tunedek when that is a directory, else /tmp/tunedek-<uid>.
std::string drive_runtime_directory();
// Creates `path` with mode 0700 when it is missing; true when it is then a real directory (not a
// link) owned by us that neither the group nor others may enter. Otherwise `problem` (when given)
// says what is wrong and what to do, short enough for the disc title's place.
bool make_private_directory(const std::string& path, std::string* problem = nullptr);

// The configuration as it names the drives: TUNEDEK_CDROM (nullptr when unset) with relative
// paths made absolute against `cwd`, so that players started in different folders share a server.
std::string resolve_drive_list(const char* tunedek_cdrom, const std::string& cwd);
// The text the server's name is made from: the resolved drive list (or "<unset>" and the drives
// found), the audio output (unset = "alsa") and the protocol's shape.
std::string drive_config_key(const char* tunedek_cdrom, const char* tunedek_audio, const std::string& cwd);
// A file-name-safe hash of the key: 16 hex digits.
std::string drive_config_name(const std::string& key);
DriveServerAddress drive_server_address(const std::string& directory, const std::string& name);

// Seconds the server waits, with no client and no drive playing, before it exits:
// TUNEDEK_DRIVE_IDLE when it is a number of seconds >= 0, else 60.
double drive_idle_seconds(const char* tunedek_drive_idle);

// ---- Messages ---------------------------------------------------------------------------------
// Every message is a header (type byte, three zero bytes, payload length as a little-endian
// dword) and its payload. A side that gets a type it does not know answers MSG_UNSUPPORTED
// with the type in its payload and goes on, so new kinds of message (the sound card's port
// writes and sample blocks) can be added without breaking older peers.

constexpr size_t MESSAGE_HEADER_SIZE = 8;
constexpr uint32_t MESSAGE_MAX_PAYLOAD = 1u << 20;

enum MessageType : uint8_t {
    MSG_WELCOME = 1,        // server -> client on connect; the shared page's descriptor rides along
    MSG_DRIVE_REQUEST = 2,  // client -> server: drive, request block, control block
    MSG_DRIVE_REPLY = 3,    // server -> client: the request block and control block as filled in
    MSG_SOUND_FETCH = 4,    // client -> server: a block of the sound card's DSP input (sound_messages.hpp)
    MSG_SOUND_BLOCK = 5,    // server -> client: the block and the card's mixer registers
    MSG_MIXER_WRITE = 6,    // client -> server: a mixer register written; not answered
    MSG_TITLES_FETCH = 7,   // client -> server: drive (word); what its disc names itself
    MSG_TITLES = 8,         // server -> client: the titles (carried_titles.hpp)
    MSG_DRIVES_CHANGED = 9, // server -> client, unasked: a drive's state changed in the page (no payload)
    MSG_PING = 10,          // client -> server, answered with the same: is the server there and answering?
    // The desktop's remote control, numbered apart from the drives' own messages.
    // client -> server, unanswered: this client is a player on screen, showing drive (word);
    // then a byte, 1 when it lets the drives be on the desktop's session bus, 0 when not.
    MSG_PLAYER_ATTACH = 32,
    MSG_PLAYER_TITLES = 33,   // client -> server, unanswered: a disc's titles (player_titles.hpp)
    MSG_REMOTE_COMMAND = 34,  // server -> attached player, unasked: the bus's command (remote_command.hpp)
    MSG_PLAYER_MODES = 35,    // client -> server, unanswered: the player's MprisLoop (byte) and shuffle (byte)
    MSG_UNSUPPORTED = 127,  // either way: payload is the type that was not understood
};

struct Message {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> encode_message(uint8_t type, const std::vector<uint8_t>& payload);

enum class MessageTake { INCOMPLETE, TAKEN, MALFORMED };
// Takes the first whole message off the front of `buffer`. MALFORMED when its length is past
// MESSAGE_MAX_PAYLOAD or the header's reserved bytes are not zero: the peer is not one of ours.
MessageTake take_message(std::vector<uint8_t>& buffer, Message& message);

struct WelcomeInfo {
    uint32_t version = 0;
    uint32_t state_size = 0;  // sizeof(DriveState) in the server
    uint32_t page_size = 0;   // bytes of the shared page
    int32_t server_pid = 0;
};
std::vector<uint8_t> encode_welcome(const WelcomeInfo& info);
bool decode_welcome(const std::vector<uint8_t>& payload, WelcomeInfo& info);

// Request: drive (word), the 26 request bytes, control length (word), the control bytes.
std::vector<uint8_t> encode_drive_request(int16_t drive, const DeviceRequest& request);
// Fills `request` from the payload; its control block is `control`, resized to the length sent.
bool decode_drive_request(const std::vector<uint8_t>& payload, int16_t& drive, DeviceRequest& request,
                          std::vector<uint8_t>& control);
// Reply: the 26 request bytes, control length (word), the control bytes.
std::vector<uint8_t> encode_drive_reply(const DeviceRequest& request);
// Copies the answer into `request` and its control block (as much as the caller's block holds).
bool decode_drive_reply(const std::vector<uint8_t>& payload, DeviceRequest& request);

// ---- Socket helpers ---------------------------------------------------------------------------

// Writes all of `bytes` (and passes `fd_to_send` with them when >= 0). False on any failure.
bool send_bytes(int socket_fd, const std::vector<uint8_t>& bytes, int fd_to_send = -1);
// Waits up to `timeout_seconds` for one whole message, reading into `buffer` (which keeps what
// follows it). A descriptor passed with the bytes lands in `*received_fd` when that is given.
bool receive_message(int socket_fd, std::vector<uint8_t>& buffer, Message& message, double timeout_seconds,
                     int* received_fd = nullptr);
// False when the path is too long for a socket's name.
bool unix_socket_address(const std::string& path, sockaddr_un& address);
// A stream socket connected to `path`, or -1 with the reason in `*failure` when given. The
// connect never waits: a server whose queue of connections is full gives EAGAIN.
int connect_unix_socket(const std::string& path, int* failure = nullptr);

// ---- The shared page --------------------------------------------------------------------------
// A header, then one slot per drive holding its DriveState. The server changes the slots only
// between two steps of `sequence` (odd while it writes); a reader copies a slot and keeps the
// copy when the sequence was even and unchanged around it. Slots are copied as 64-bit words
// through atomic references, so a reader racing a writer sees torn words at worst, never
// undefined behaviour, and throws the copy away.

constexpr uint64_t DRIVE_PAGE_MAGIC = 0x5345564952444454ull;  // "TDDRIVES"

struct DrivePageHeader {
    uint64_t magic;
    uint32_t version;
    uint32_t state_size;
    uint32_t slot_words;
    int16_t drive_count;
    int16_t first_drive;
    int32_t server_pid;
    std::atomic<uint32_t> sequence;
    uint8_t reserved[32];
};
static_assert(sizeof(DrivePageHeader) == 64);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

constexpr size_t DRIVE_SLOT_WORDS = (sizeof(DriveState) + 7) / 8;

size_t drive_page_size(int16_t drive_count);

// A mapping of the page; the server maps it writable, a client read-only.
struct DrivePage {
    uint8_t* base = nullptr;
    size_t size = 0;
};

// Lays out a fresh page in `page` (zeroed memory of drive_page_size bytes).
void drive_page_format(DrivePage& page, int16_t drive_count, int16_t first_drive, int32_t server_pid);
// Checks that a mapped page is one this build can read.
bool drive_page_valid(const DrivePage& page);
void drive_page_begin_write(DrivePage& page);
void drive_page_write_slot(DrivePage& page, int16_t index, const DriveState& state);
void drive_page_end_write(DrivePage& page);
// A consistent copy of slot `index`; false when the index is outside the page or no even,
// unchanged sequence was seen in a bounded number of tries (a server that died mid-write).
bool drive_page_read_slot(const DrivePage& page, int16_t index, DriveState& state);
