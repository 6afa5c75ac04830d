#pragma once
// The player's side of the resident drive server: a DriverService that answers the read-only
// requests from the server's shared page and sends every other request over the socket,
// starting the server when none answers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/sound/virtual_sb16.hpp"

// Starts the server for the client's configuration, when none answers on its socket.
class DriveServerStarter {
public:
    virtual ~DriveServerStarter() = default;
    // Starts a server without waiting for it: a descriptor that becomes readable once the server
    // takes connections (a byte comes) or could not start (end of file); the caller closes it.
    // -1 when none could be started.
    virtual int start_server() = 0;
};

// The real starter: this program again, in its server mode, fully detached.
class SpawnedDriveServer final : public DriveServerStarter {
public:
    // `environment` is the server's whole environment ("NAME=value").
    SpawnedDriveServer(std::string program, std::vector<std::string> environment);
    int start_server() override;

private:
    std::string program_;
    std::vector<std::string> environment_;
};

// Runs `argv` fully detached: in a session of its own (not a child of ours), with standard
// input, output and error on /dev/null and no descriptor of ours but the write end of a pipe as
// descriptor 3. Returns the read end of that pipe, or -1; it reads end-of-file once the program
// has closed descriptor 3 or ended.
int spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment);

// The status word of a drive whose server cannot be reached: done, error, not ready.
constexpr uint16_t DRIVE_UNREACHABLE_STATUS = 0x8000 | 0x0100 | 2;
// disc_problem of a drive whose server cannot be reached.
constexpr const char* DRIVE_SERVER_UNREACHABLE = "The drive server does not answer.";
// What stands where a server of `address` keeps its socket, state or lock and keeps every server
// from starting ("The drive server's state file /run/.../x.state is a folder: remove it"), or "".
std::string drive_server_files_problem(const DriveServerAddress& address);

// How long a request waits for its answer before the drive counts as not responding; the
// player never waits on the server longer than this in a pass.
constexpr double DRIVE_REPLY_WAIT = 0.1;

struct DriveClientSetup {
    DriveServerAddress address;
    int16_t drive_count = 0;  // from the configuration, so the installation check needs no server
    int16_t first_drive = 3;
};

// Also the player's link to the sound card that the server keeps beside the drives.
//
// The client's first contact (start-up, a batch command) waits for the server it starts. After
// that it never waits longer than DRIVE_REPLY_WAIT: a server that does not answer (stopped, or
// too busy) has its drives read from the last shared page it published; a request goes on
// queueing behind a late answer for a moment, and once an answer is owed for longer, the drive
// counts as not responding and commands are refused until the late answers have come. The
// server is asked twice a second whether it answers, as reads alone never ask it. A server that
// died is replaced in the background, the old page standing in until the new server welcomes
// the client.
class DriveClient final : public DriverService, public SoundCardLink {
public:
    // `clock` paces the reconnection attempts; the drives' own times are the monotonic clock,
    // which the server keeps them on too.
    DriveClient(DriveClientSetup setup, std::unique_ptr<DriveServerStarter> starter, Clock& clock);
    ~DriveClient() override;
    DriveClient(const DriveClient&) = delete;
    DriveClient& operator=(const DriveClient&) = delete;

    InstallationCheck installation_check() override;
    void send_request(int16_t drive, DeviceRequest& request) override;
    std::string disc_problem(int16_t drive) override;
    // Asked of the server; none when it cannot be reached.
    CarriedTitles disc_titles(int16_t drive) override;
    bool drive_responding(int16_t drive) override;
    uint32_t drive_restarts() override { return restarts_; }
    // The socket, on which the server says when a drive's state changed, and answers.
    int change_fd() override { return socket_fd_; }
    void take_changes() override;
    // Sent on, and sent again to each new server, which then goes on where the old one was.
    void attach_player(int16_t drive, bool on_bus) override;
    void send_player_titles(const PlayerTitles& titles) override;
    void send_player_modes(uint8_t loop, bool shuffle) override;
    std::vector<RemoteCommand> take_remote_commands() override;
    bool remote_commands_waiting() const override { return !remote_commands_.empty(); }

    // A block of the card's DSP input and its registers. Without a server: silence, and the
    // registers as last seen.
    void fetch(int64_t cursor, bool carry_on, SoundBlock& block) override;
    // Sent on, unanswered; lost when the server cannot be reached.
    void mixer_write(uint8_t index, uint8_t value) override;

    // Requests that went over the socket, and connections made, since the client was made.
    uint64_t round_trips() const { return round_trips_; }
    uint64_t sound_round_trips() const { return sound_round_trips_; }
    uint64_t connections() const { return connections_; }

private:
    enum class Wait { DONE, LATE, CLOSED };
    // Moves the link on as far as it goes without waiting (longer, before the first answer);
    // true when the server answers and owes no answer for longer than a moment. `asking`: a
    // request that is answered follows, so the server need not be pinged first.
    bool link_ready(bool asking = false);
    bool answer_overdue() const;
    // By the shared page; true also when it cannot tell.
    bool a_drive_plays() const;
    void try_server();
    void reach_server(double now);
    void await_start(double seconds);
    void await_welcome(double seconds);
    // Reads what the server has sent unasked: drops its change notices and keeps the remote
    // control's commands; false when the server has gone or sent what is not ours.
    bool take_notices();
    bool connected();
    void lose_server();
    void drop_page();
    // Reads the owed answers that have come within `seconds`; the last is left in `last`.
    Wait collect_replies(double seconds, Message* last);
    // Sends a message that is answered and waits for the answer; LATE leaves it owed.
    Wait exchange(uint8_t type, const std::vector<uint8_t>& payload, Message& answer);
    double patience(double otherwise) const;
    // Takes a message the server sends unasked (a change notice, the remote control's command);
    // false for any other message.
    bool take_unasked(const Message& message);
    // Tells a newly met server that a player is attached, and the titles it had been sent.
    bool announce_player();
    bool send_attach();

    DriveClientSetup setup_;
    std::unique_ptr<DriveServerStarter> starter_;
    Clock& clock_;
    int socket_fd_ = -1;
    bool welcomed_ = false;  // the socket's server has sent its welcome and its page is mapped
    int start_fd_ = -1;      // a server being started
    double start_began_ = 0;
    int owed_ = 0;           // answers the server has not sent yet
    double owed_since_ = 0;  // when the oldest of them was asked for
    double last_heard_ = 0;  // when the server last answered
    std::vector<uint8_t> input_;
    DrivePage page_;         // the server's; while it is replaced, the last one's
    int32_t server_pid_ = 0;
    uint32_t restarts_ = 0;
    bool first_try_ = true;
    std::string refusal_;    // why no server can be reached, when that is known
    bool have_attempted_ = false;
    double last_attempt_ = 0;
    double last_probe_ = -1;  // when the socket was last seen alive
    uint64_t round_trips_ = 0;
    uint64_t sound_round_trips_ = 0;
    Sb16Mixer last_mixer_ = [] {
        Sb16Mixer mixer;
        sb16_mixer_reset(mixer);
        return mixer;
    }();
    uint64_t connections_ = 0;
    bool attached_ = false;
    int16_t attached_drive_ = 0;
    bool on_bus_ = true;
    std::vector<PlayerTitles> sent_titles_;  // the last for each drive
    std::vector<uint8_t> sent_modes_;        // the last modes sent; none before the first
    std::vector<RemoteCommand> remote_commands_;
};
