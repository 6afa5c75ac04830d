#include "platform/drives/physical_drive.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/drives/cd_device.hpp"
#include "platform/drives/cd_text.hpp"
#include "platform/drives/image_tray.hpp"
#include "platform/drives/paranoia_source.hpp"
#include "platform/drives/request_codes.hpp"

namespace {
// A drive that takes long to say how it is gets asked less often: this many times what it took,
// up to MAX_LOOK_SECONDS.
constexpr double SLOW_LOOK_FACTOR = 20;
constexpr double MAX_LOOK_SECONDS = 5;
// The longest the worker sleeps without a look at the clock.
constexpr double MAX_SLEEP_SECONDS = 5;

bool took(const DeviceRequest& request) { return !(request.bytes[4] & (REQUEST_ERROR >> 8)); }

bool is_output(const DeviceRequest& request, uint8_t code) {
    return request.bytes[2] == CMD_IOCTL_OUTPUT && request.control && request.control_length >= 1 &&
           request.control[0] == code;
}
}  // namespace

PhysicalDrive::PhysicalDrive(PhysicalDriveSetup setup, PhysicalDriveLink link)
    : setup_(std::move(setup)), link_(link), look_period_(setup_.look_seconds) {
    if (!setup_.threaded) return;
    worker_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> hold(queue_lock_);
    queue_changed_.wait_for(hold, std::chrono::duration<double>(setup_.first_look_seconds),
                            [this] { return first_look_done_; });
}

PhysicalDrive::~PhysicalDrive() {
    {
        std::lock_guard<std::mutex> hold(queue_lock_);
        quit_ = true;
        queue_changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    std::shared_ptr<ReadAheadAudio> audio;
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        audio = std::move(audio_);
        if (link_.playback) link_.playback->set_disc_audio(nullptr);
    }
    // A drive that plays by itself goes on playing, as it would without the program.
    let_go(std::move(audio));
}

// ---- The request path ------------------------------------------------------------------------

void PhysicalDrive::request(double now, DeviceRequest& request) {
    DriveState& state = link_.state;
    const DriveState before = state;
    virtual_drive_request(state, now, request);
    if (is_read_only_request(request) || !took(request)) return;
    ++requests_;
    if (request.bytes[2] == CMD_PLAY_AUDIO && state.transport == TRANSPORT_PLAYING) {
        int32_t start = state.play_start, end = state.play_end;
        if (fit_play_to_audio(ranges_, start, end)) {
            state.play_start = start;
            state.play_end = end;
        } else {
            // Only data in the range: nothing to hear, as a CD player skips it.
            state.transport = TRANSPORT_STOPPED;
            state.head_position = state.play_end;
        }
    }
    // A render waiting on the drive must not hold up the pause, the seek or the eject.
    if (audio_ && (state.play_serial != before.play_serial || state.transport != before.transport)) audio_->interrupt();
    if (is_output(request, IOCTL_EJECT) && !before.door_open && state.door_open) {
        state.disc_present = state.disc_readable = false;
        queue(Command{COMMAND_EJECT, false, {}});
    } else if (is_output(request, IOCTL_CLOSE_TRAY) && before.door_open) {
        // Whatever lies in the tray has yet to be read.
        state.disc_present = state.disc_readable = false;
        queue(Command{COMMAND_CLOSE, false, {}});
    } else if (is_output(request, IOCTL_LOCK_DOOR)) {
        queue(Command{COMMAND_LOCK, state.locked, {}});
    }
    if (setup_.mode == PHYSICAL_ANALOG)
        for (const AnalogCommand& command : analog_commands(request, before, state, now))
            queue(Command{COMMAND_ANALOG, false, command});
}

void PhysicalDrive::queue(Command command) {
    std::lock_guard<std::mutex> hold(queue_lock_);
    commands_.push_back(command);
    queue_changed_.notify_all();
}

void PhysicalDrive::look_soon() {
    std::lock_guard<std::mutex> hold(queue_lock_);
    look_soon_ = true;
    queue_changed_.notify_all();
}

// ---- The worker ------------------------------------------------------------------------------

void PhysicalDrive::run() {
    while (true) {
        const double due = work();
        std::unique_lock<std::mutex> hold(queue_lock_);
        if (quit_) return;
        const double wait = std::clamp(due - link_.clock.now(), 0.0, MAX_SLEEP_SECONDS);
        queue_changed_.wait_for(hold, std::chrono::duration<double>(wait),
                                [this] { return quit_ || look_soon_ || !commands_.empty(); });
        if (quit_) return;
    }
}

double PhysicalDrive::work() {
    while (true) {
        Command command;
        {
            std::lock_guard<std::mutex> hold(queue_lock_);
            if (commands_.empty()) break;
            command = commands_.front();
            commands_.pop_front();
        }
        run_command(command);
    }
    bool look_now = false;
    {
        std::lock_guard<std::mutex> hold(queue_lock_);
        look_now = look_soon_ || link_.clock.now() >= next_look_;
        look_soon_ = false;
    }
    if (look_now) look();
    if (setup_.mode == PHYSICAL_ANALOG && link_.clock.now() >= next_follow_) follow();
    {
        std::lock_guard<std::mutex> hold(queue_lock_);
        first_look_done_ = true;
        queue_changed_.notify_all();
    }
    return setup_.mode == PHYSICAL_ANALOG ? std::min(next_look_, next_follow_) : next_look_;
}

void PhysicalDrive::changed() {
    ++link_.state.generation;
    if (publisher_) publisher_(link_.index, link_.state);
}

std::shared_ptr<ReadAheadAudio> PhysicalDrive::forget_disc(bool door_open, const std::string& problem) {
    DriveState& state = link_.state;
    std::shared_ptr<ReadAheadAudio> audio = std::move(audio_);
    audio_.reset();
    if (link_.playback) link_.playback->set_disc_audio(nullptr);
    ranges_.clear();
    drive_insert_disc(state, nullptr, 0, 0);
    state.door_open = door_open;
    drive_set_problem(state, problem);
    changed();
    return audio;
}

void PhysicalDrive::let_go(std::shared_ptr<ReadAheadAudio> audio) {
    // Closed here, so the drive is ours alone again before the tray is asked to open.
    if (audio) audio->close();
}

void PhysicalDrive::run_command(const Command& command) {
    CdromIoctl& io = *setup_.io;
    int error = 0;
    switch (command.kind) {
        case COMMAND_EJECT: {
            std::shared_ptr<ReadAheadAudio> audio;
            {
                std::lock_guard<std::mutex> hold(link_.lock);
                audio = forget_disc(true, "");
            }
            let_go(std::move(audio));
            loaded_ = false;
            showing_change_ = false;
            // A tray that would not open is found where it is by the next look.
            if (cdrom_eject(io, error) < 0) look_soon();
            break;
        }
        case COMMAND_CLOSE:
            cdrom_close_tray(io, error);
            look_soon();
            break;
        case COMMAND_LOCK: {
            if (cdrom_lock_door(io, command.lock, error) >= 0 || command.lock || error != EBUSY) break;
            // The kernel unlocks only a door whose device is open once: the reader lets go a moment.
            std::shared_ptr<ReadAheadAudio> audio;
            {
                std::lock_guard<std::mutex> hold(link_.lock);
                audio = audio_;
            }
            if (!audio) break;
            audio->hold_device();
            cdrom_lock_door(io, false, error);
            audio->release_device();
            break;
        }
        case COMMAND_ANALOG: {
            const AnalogCommand& analog = command.analog;
            const bool sent = analog_send(io, analog);
            if (analog.action != ANALOG_PLAY && analog.action != ANALOG_RESUME) break;
            if (sent) {
                followed_serial_ = analog.play_serial;
                next_follow_ = link_.clock.now() + setup_.follow_seconds;
                break;
            }
            // A drive that will not play by itself leaves the play stopped where it began.
            std::lock_guard<std::mutex> hold(link_.lock);
            DriveState& state = link_.state;
            if (state.play_serial == analog.play_serial && state.transport == TRANSPORT_PLAYING) {
                state.head_position = state.play_start;
                state.transport = TRANSPORT_STOPPED;
                state.resume_position = 0;
                changed();
            }
            break;
        }
    }
}

bool PhysicalDrive::open_device() {
    CdromIoctl& io = *setup_.io;
    int error = io.open();
    if (error == 0) {
        int refused = 0;
        // Any other device answers the CD-ROM requests with "not a terminal" or "invalid".
        if (cdrom_capability(io, refused) < 0 && (refused == ENOTTY || refused == EINVAL)) {
            io.close();
            error = refused;
        }
    }
    if (error == 0) {
        std::array<uint8_t, 4> volume{};
        bool locked = false;
        {
            std::lock_guard<std::mutex> hold(link_.lock);
            volume = link_.state.volume;
            locked = link_.state.locked;
        }
        // A drive plugged back has forgotten what it was told.
        if (locked) cdrom_lock_door(io, true, error);
        if (setup_.mode == PHYSICAL_ANALOG && opened_before_) {
            cdrom_set_volume(io, volume, error);
        } else if (setup_.mode == PHYSICAL_ANALOG && cdrom_read_volume(io, volume, error) >= 0) {
            std::lock_guard<std::mutex> hold(link_.lock);
            link_.state.volume = volume;
            changed();
        }
        opened_before_ = true;
        return true;
    }
    const std::string problem = device_problem(setup_.name, error);
    std::shared_ptr<ReadAheadAudio> audio;
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        const DriveState& state = link_.state;
        if (state.disc_present || drive_problem(state) != problem) audio = forget_disc(state.disc_present, problem);
    }
    let_go(std::move(audio));
    loaded_ = false;
    return false;
}

void PhysicalDrive::look() {
    CdromIoctl& io = *setup_.io;
    const double started = link_.clock.now();
    if (!io.is_open() && !open_device()) {
        next_look_ = started + setup_.reopen_seconds;
        return;
    }
    uint64_t seen = 0;
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        seen = requests_;
    }
    int error = 0;
    int status = cdrom_drive_status(io, error);
    const double now = link_.clock.now();
    look_period_ = std::clamp((now - started) * SLOW_LOOK_FACTOR, setup_.look_seconds, MAX_LOOK_SECONDS);
    next_look_ = now + look_period_;
    if (status < 0 && (error == ENOSYS || error == EINVAL || error == ENOTTY)) status = CDS_DISC_OK;  // it cannot say
    std::shared_ptr<ReadAheadAudio> audio;
    auto settle = [&](bool door_open, const std::string& problem) {
        {
            std::lock_guard<std::mutex> hold(link_.lock);
            const DriveState& state = link_.state;
            if (!unchanged_since(seen)) return look_soon();
            const bool differs =
                loaded_ || state.disc_present || state.door_open != door_open || drive_problem(state) != problem;
            if (differs) audio = forget_disc(door_open, problem);
        }
        loaded_ = false;
        let_go(std::move(audio));
    };
    if (status < 0) {
        // Unplugged, or failing: the drive shows no disc until it answers again.
        io.close();
        settle(true, device_problem(setup_.name, error));
        next_look_ = now + setup_.reopen_seconds;
        return;
    }
    switch (status) {
        case CDS_TRAY_OPEN:
            showing_change_ = false;
            return settle(true, "");
        case CDS_NO_DISC:
            showing_change_ = false;
            return settle(false, "");
        case CDS_DRIVE_NOT_READY:
            // Spinning up, or reading the table: a disc already read stays, a new one waits.
            if (!loaded_ && !showing_change_) {
                std::lock_guard<std::mutex> hold(link_.lock);
                if (unchanged_since(seen) && link_.state.door_open) audio = forget_disc(false, "");
            }
            let_go(std::move(audio));
            return;
        default:
            break;
    }
    if (showing_change_) {
        showing_change_ = false;
    } else if (loaded_) {
        if (cdrom_media_changed(io, error) != 1) return;
        DriveToc toc;
        if (read_drive_toc(io, toc, error) && toc == toc_) return;  // the same disc, put back
        // Another disc, with no open door seen: the door is shown open for one look, so that the
        // player forgets the old disc before it finds the new one.
        settle(true, "");
        showing_change_ = true;
        next_look_ = link_.clock.now() + setup_.look_seconds;
        return;
    }
    DriveToc toc;
    if (!read_drive_toc(io, toc, error))
        return settle(false, error == ENOMEDIUM ? "" : setup_.name + ": the disc's table of contents cannot be read");
    if (audio_ranges(toc).empty()) return settle(false, setup_.name + ": no audio tracks on this disc");
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        if (!unchanged_since(seen)) return look_soon();
    }
    load_disc(toc);
}

void PhysicalDrive::load_disc(const DriveToc& toc) {
    std::shared_ptr<ReadAheadAudio> audio;
    if (setup_.mode == PHYSICAL_DIGITAL && setup_.open_audio && link_.playback) audio = setup_.open_audio(toc);
    cdrom_subchnl q{};
    int error = 0;
    const bool have_q = setup_.mode == PHYSICAL_ANALOG && cdrom_read_subchannel(*setup_.io, q, error) >= 0;
    const TitleSource cd_text = setup_.read_cd_text ? setup_.read_cd_text() : TitleSource{};
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        DriveState& state = link_.state;
        if (link_.titles) {
            *link_.titles = CarriedTitles{};
            link_.titles->sources[TITLES_FROM_CD_TEXT] = cd_text;
        }
        insert_drive_toc(state, toc);
        ranges_ = audio_ranges(toc);
        audio_ = audio;
        if (link_.playback) link_.playback->set_disc_audio(audio);
        if (have_q) {
            analog_adopt(state, q, link_.clock.now());
            if (state.transport == TRANSPORT_PLAYING) followed_serial_ = state.play_serial;
        }
        changed();
    }
    loaded_ = true;
    toc_ = toc;
}

void PhysicalDrive::follow() {
    next_follow_ = link_.clock.now() + setup_.follow_seconds;
    uint32_t serial = 0;
    uint64_t seen = 0;
    {
        std::lock_guard<std::mutex> hold(link_.lock);
        if (link_.state.transport != TRANSPORT_PLAYING) return;
        serial = link_.state.play_serial;
        seen = requests_;
    }
    if (serial != followed_serial_ || !setup_.io->is_open()) return;
    cdrom_subchnl q{};
    int error = 0;
    if (cdrom_read_subchannel(*setup_.io, q, error) < 0) return look_soon();  // the look says what is wrong
    const double at = link_.clock.now();
    std::lock_guard<std::mutex> hold(link_.lock);
    if (!unchanged_since(seen) || link_.state.play_serial != serial) return;
    if (analog_follow(link_.state, q, at)) changed();
}

// ---- Making one ------------------------------------------------------------------------------

bool is_physical_drive(DriveKind kind) {
    return kind == DRIVE_DEVICE || kind == DRIVE_ANALOG || kind == DRIVE_CDIO_IMAGE;
}

std::string physical_drive_path(const DriveEntry& entry) {
    switch (entry.kind) {
        case DRIVE_ANALOG:
            return entry.path.substr(std::string(ANALOG_PREFIX).size());
        case DRIVE_CDIO_IMAGE:
            return entry.path.substr(std::string(CDIO_IMAGE_PREFIX).size());
        default:
            return entry.path;
    }
}

std::unique_ptr<PhysicalDrive> open_physical_drive(const DriveEntry& entry, PhysicalDriveLink link) {
    PhysicalDriveSetup setup;
    const std::string path = physical_drive_path(entry);
    const bool image = entry.kind == DRIVE_CDIO_IMAGE;
    setup.name = path;
    setup.mode = entry.kind == DRIVE_ANALOG ? PHYSICAL_ANALOG : PHYSICAL_DIGITAL;
    setup.io = image ? make_image_tray(path) : make_linux_cdrom_ioctl(path);
    setup.open_audio = [path, image](const DriveToc& toc) {
        return std::make_shared<ReadAheadAudio>(make_paranoia_source(path, image), audio_ranges(toc),
                                                toc.lead_out - PREGAP_FRAMES);
    };
    setup.read_cd_text = [path, image] { return image ? image_cd_text(path) : device_cd_text(path); };
    return std::make_unique<PhysicalDrive>(std::move(setup), link);
}
