#pragma once
// A drive of the machine in a virtual drive's place. The player's requests are answered by the
// virtual drive's state machine at once; what the drive itself must do (open or close the tray,
// lock the door, and in analog mode play, pause and seek) goes to a worker thread of its own,
// which also looks at the drive now and then: the tray opened by hand, a disc put in or taken
// out or changed, a drive unplugged or plugged back. In digital mode the disc is heard through
// the drive's audio thread like any other disc; in analog mode the drive plays by itself.
//
// A slow or failing drive holds up only its worker: the requests never wait on the device.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/drives/analog_drive.hpp"
#include "platform/drives/carried_titles.hpp"
#include "platform/drives/cdrom_ioctl.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/drive_toc.hpp"
#include "platform/drives/playback.hpp"
#include "platform/drives/read_ahead.hpp"
#include "platform/drives/virtual_drive.hpp"

enum PhysicalMode : uint8_t { PHYSICAL_DIGITAL, PHYSICAL_ANALOG };

struct PhysicalDriveSetup {
    std::string name;  // the device as the user named it, for what the drive shows
    PhysicalMode mode = PHYSICAL_DIGITAL;
    std::unique_ptr<CdromIoctl> io;
    // Digital: the sound of a disc just read. Unset, or without an audio thread, the disc is
    // silent and its play runs by the clock.
    std::function<std::shared_ptr<ReadAheadAudio>(const DriveToc&)> open_audio;
    // The CD-Text of a disc just read (on the worker: it may take the drive a moment). Unset: none.
    std::function<TitleSource()> read_cd_text;
    // How often the drive's status is read while it answers quickly; a slow one is asked less often.
    double look_seconds = 0.5;
    // Analog: how often the Q channel is read while the drive plays.
    double follow_seconds = 0.25;
    // A device that cannot be opened is tried again this often (it may be plugged in later).
    double reopen_seconds = 2;
    // With a thread, the constructor waits up to first_look_seconds for its first look at the
    // drive, so a batch command finds the disc. Without, the owner calls work() itself (tests).
    bool threaded = true;
    double first_look_seconds = 4;
};

// What the drive works on, owned by the drive table.
struct PhysicalDriveLink {
    size_t index = 0;
    DriveState& state;
    std::mutex& lock;         // guards state, against the request path and the audio thread
    DrivePlayback* playback;  // the drive's audio thread, or nullptr
    Clock& clock;
    CarriedTitles* titles = nullptr;  // what the disc in the tray names itself; guarded by lock
};

class PhysicalDrive {
public:
    PhysicalDrive(PhysicalDriveSetup setup, PhysicalDriveLink link);
    ~PhysicalDrive();
    PhysicalDrive(const PhysicalDrive&) = delete;
    PhysicalDrive& operator=(const PhysicalDrive&) = delete;

    // Answers a request as the virtual drive does, and passes on what the drive must do. Call
    // with the link's lock held.
    void request(double now, DeviceRequest& request);
    // As DrivePlayback::set_publisher: called with the lock held after each change the worker
    // makes. Call with the lock held.
    void set_publisher(DrivePlayback::StatePublisher publisher) { publisher_ = std::move(publisher); }

    // One round of the worker: the commands passed on, in order, then a look at the drive when
    // one is due. Returns the clock time by which it wants to run again.
    double work();
    // The next work() looks at the drive whatever the time.
    void look_soon();

private:
    enum CommandKind : uint8_t { COMMAND_EJECT, COMMAND_CLOSE, COMMAND_LOCK, COMMAND_ANALOG };
    struct Command {
        CommandKind kind = COMMAND_EJECT;
        bool lock = false;
        AnalogCommand analog;
    };

    void queue(Command command);  // with the link's lock held
    void run();
    void run_command(const Command& command);
    void look();
    void follow();
    bool open_device();
    // With the link's lock held: the disc is gone, the door shown open or not, the reason given.
    std::shared_ptr<ReadAheadAudio> forget_disc(bool door_open, const std::string& problem);
    void let_go(std::shared_ptr<ReadAheadAudio> audio);
    void load_disc(const DriveToc& toc);
    void changed();  // with the link's lock held: the state moved; tell whoever shows it
    bool unchanged_since(uint64_t requests) const { return requests_ == requests; }

    PhysicalDriveSetup setup_;
    PhysicalDriveLink link_;
    DrivePlayback::StatePublisher publisher_;  // guarded by the link's lock
    std::shared_ptr<ReadAheadAudio> audio_;    // guarded by the link's lock
    uint64_t requests_ = 0;                    // commands taken; guarded by the link's lock
    std::vector<AudioRange> ranges_;           // the disc's sound; guarded by the link's lock

    // The worker's own.
    bool loaded_ = false;  // a disc's table has been read and put in the tray
    DriveToc toc_;
    bool opened_before_ = false;
    bool showing_change_ = false;   // the door is shown open for one look, so a changed disc is noticed
    uint32_t followed_serial_ = 0;  // analog: the play the drive is known to sound
    double next_look_ = 0, next_follow_ = 0, look_period_;

    std::mutex queue_lock_;
    std::condition_variable queue_changed_;
    std::deque<Command> commands_;
    bool look_soon_ = true;
    bool quit_ = false;
    bool first_look_done_ = false;
    std::thread worker_;
};

bool is_physical_drive(DriveKind kind);
// The device (or, for "cdio:", the image) an entry names.
std::string physical_drive_path(const DriveEntry& entry);
// The drive an entry names, on the machine's device, or on an image for "cdio:".
std::unique_ptr<PhysicalDrive> open_physical_drive(const DriveEntry& entry, PhysicalDriveLink link);
