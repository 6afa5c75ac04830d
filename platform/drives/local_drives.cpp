#include "platform/drives/local_drives.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "platform/drives/audio_folder.hpp"
#include "platform/drives/kept_drive.hpp"
#include "platform/drives/physical_drive.hpp"
#include "platform/drives/request_codes.hpp"
#include "platform/system/files.hpp"

namespace {
bool path_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

FileStamp stamp_of(const std::string& path) {
    FileStamp stamp{path};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<int64_t>(info.st_size);
    return stamp;
}

// The sheet and each audio file once, in the order the titles name them.
std::vector<FileStamp> stamps_of(const CarriedTitles& titles) {
    std::vector<FileStamp> stamps;
    if (!titles.sheet.empty()) stamps.push_back(stamp_of(titles.sheet));
    for (const TrackFile& file : titles.track_files)
        if (!file.path.empty() && (stamps.empty() || stamps.back().path != file.path) &&
            std::none_of(stamps.begin(), stamps.end(), [&](const FileStamp& s) { return s.path == file.path; }))
            stamps.push_back(stamp_of(file.path));
    return stamps;
}

bool is_close_tray(const DeviceRequest& request) {
    return request.bytes[0] == 13 && request.bytes[2] == CMD_IOCTL_OUTPUT && request.control &&
           request.control_length >= 1 && request.control[0] == IOCTL_CLOSE_TRAY;
}
}  // namespace

std::unique_ptr<DiscAudio> load_drive(DriveState& drive, const DriveEntry& entry, size_t changer_slot,
                                      CarriedTitles* titles) {
    if (titles) *titles = CarriedTitles{};
    const uint32_t generation = drive.generation, play_serial = drive.play_serial;
    drive = DriveState{};
    drive.generation = generation + 1;
    // A play of the new disc must not be taken for one of the old.
    drive.play_serial = play_serial + 1;
    // A physical drive may be plugged in later: its worker says what it finds.
    const bool names_a_path = entry.kind != DRIVE_DEMO && entry.kind != DRIVE_EMPTY && !is_physical_drive(entry.kind);
    if (names_a_path && !path_exists(entry.path)) {
        load_empty_drive(drive);
        drive_set_problem(drive, entry.path + ": no such file or folder");
        return nullptr;
    }
    if (entry.kind == DRIVE_FOLDER && file_kind_name(entry.path) != "a folder") {
        load_empty_drive(drive);
        drive_set_problem(drive, entry.path + ": " + file_kind_name(entry.path) + ", not a folder");
        return nullptr;
    }
    switch (entry.kind) {
        case DRIVE_DEMO:
            return load_demo_disc(drive);
        case DRIVE_EMPTY:
            load_empty_drive(drive);
            return nullptr;
        case DRIVE_DISC_FILE:
            load_disc_file(drive, entry.path);
            return nullptr;
        case DRIVE_CUE_SHEET:
            return load_cue_sheet(drive, entry.path, titles);
        case DRIVE_FOLDER:
            return load_folder(drive, entry.path, changer_slot, titles);
        case DRIVE_DEVICE:
        case DRIVE_ANALOG:
        case DRIVE_CDIO_IMAGE:
            load_device(drive);
            return nullptr;
    }
    return nullptr;
}

DriveAudioSetup drive_audio_from(const AudioChoice& choice, Clock& clock) {
    DriveAudioSetup setup;
    setup.open_sink = [choice, &clock](size_t) -> std::shared_ptr<AudioSink> { return open_audio_sink(choice, clock); };
    return setup;
}

LocalDrives::LocalDrives(std::vector<DriveEntry> entries, Clock& clock, DriveAudioSetup audio)
    : entries_(std::move(entries)), clock_(clock) {
    if (entries_.size() > MAX_LOCAL_DRIVES) entries_.resize(MAX_LOCAL_DRIVES);
    states_.resize(entries_.size());
    if (audio.open_sink) {
        output_ = std::make_unique<PlaybackOutput>();
        output_->tap = audio.tap;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        slots_.push_back(std::make_unique<Slot>());
        if (output_)
            slots_[i]->playback =
                std::make_unique<DrivePlayback>(i, states_[i], slots_[i]->lock, clock_, audio.open_sink(i), *output_);
        {
            std::lock_guard<std::mutex> hold(slots_[i]->lock);
            set_audio(i, load_drive(states_[i], entries_[i], 0, &slots_[i]->titles));
            stamp_titles(*slots_[i]);
        }
        if (is_physical_drive(entries_[i].kind))
            slots_[i]->physical = open_physical_drive(
                entries_[i], PhysicalDriveLink{i, states_[i], slots_[i]->lock, slots_[i]->playback.get(), clock_,
                                               &slots_[i]->titles});
    }
}

// The audio threads go before the states they play.
LocalDrives::~LocalDrives() { slots_.clear(); }

void LocalDrives::set_audio(size_t index, std::unique_ptr<DiscAudio> audio) {
    DrivePlayback* playback = slots_[index]->playback.get();
    if (playback)
        playback->set_disc_audio(std::move(audio));
    else
        states_[index].audible = false;
}

void LocalDrives::load_next_changer_disc(size_t index) {
    DriveState& state = states_[index];
    Slot& slot = *slots_[index];
    // The drive keeps its own settings; only the disc changes.
    const auto volume = state.volume;
    const bool locked = state.locked;
    ++slot.changer_slot;
    set_audio(index, load_drive(state, entries_[index], slot.changer_slot, &slot.titles));
    stamp_titles(slot);
    state.volume = volume;
    state.locked = locked;
}

InstallationCheck LocalDrives::installation_check() {
    return InstallationCheck{static_cast<int16_t>(states_.size()), FIRST_LOCAL_DRIVE};
}

DriveState* LocalDrives::find(int16_t drive, Slot** slot) {
    const int index = drive - FIRST_LOCAL_DRIVE;
    if (index < 0 || static_cast<size_t>(index) >= states_.size()) return nullptr;
    *slot = slots_[static_cast<size_t>(index)].get();
    return &states_[static_cast<size_t>(index)];
}

void LocalDrives::send_request(int16_t drive, DeviceRequest& request) {
    Slot* slot = nullptr;
    DriveState* state = find(drive, &slot);
    if (!state) {
        const uint16_t status = REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT;
        request.bytes[3] = static_cast<uint8_t>(status & 0xFF);
        request.bytes[4] = static_cast<uint8_t>(status >> 8);
        return;
    }
    const size_t index = static_cast<size_t>(drive - FIRST_LOCAL_DRIVE);
    const bool command = !is_read_only_request(request);
    {
        std::lock_guard<std::mutex> hold(slot->lock);
        const DriveEntry& entry = entries_[index];
        const bool closing = command && is_close_tray(request) && state->door_open;
        if (slot->physical)
            slot->physical->request(clock_.now(), request);
        else
            virtual_drive_request(*state, clock_.now(), request);
        // A changer puts its next disc in the tray each time the tray closes.
        if (closing && !state->door_open && entry.kind == DRIVE_FOLDER && folder_is_changer(entry.path))
            load_next_changer_disc(index);
    }
    if (command && slot->playback) slot->playback->wake();
}

std::string LocalDrives::disc_problem(int16_t drive) {
    Slot* slot = nullptr;
    const DriveState* state = find(drive, &slot);
    if (!state) return std::string();
    std::lock_guard<std::mutex> hold(slot->lock);
    return drive_problem(*state);
}

void LocalDrives::stamp_titles(Slot& slot) {
    slot.title_stamps = stamps_of(slot.titles);
    slot.titles_checked_at = clock_.now();
}

void LocalDrives::refresh_titles(size_t index) {
    Slot& slot = *slots_[index];
    std::vector<FileStamp> stamps;
    size_t changer_slot = 0;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        const double now = clock_.now();
        if (slot.physical || slot.title_stamps.empty() || !drive_ready(states_[index]) ||
            now - slot.titles_checked_at < TITLE_CHECK_SECONDS)
            return;
        slot.titles_checked_at = now;
        stamps = slot.title_stamps;
        changer_slot = slot.changer_slot;
    }
    // The files are looked at and read without the lock, which the drive's sound waits on.
    if (std::all_of(stamps.begin(), stamps.end(), [](const FileStamp& s) { return stamp_of(s.path) == s; })) return;
    DriveState scratch;
    CarriedTitles fresh;
    load_drive(scratch, entries_[index], changer_slot, &fresh);
    std::lock_guard<std::mutex> hold(slot.lock);
    const DriveState& state = states_[index];
    // Only titles for the disc still in the tray: a file whose sound changed is another disc,
    // taken up when the tray closes on it.
    if (slot.changer_slot != changer_slot || !drive_ready(scratch) || scratch.highest_track != state.highest_track ||
        scratch.lead_out != state.lead_out)
        return;
    slot.titles = std::move(fresh);
    slot.title_stamps = stamps_of(slot.titles);
}

CarriedTitles LocalDrives::disc_titles(int16_t drive) {
    Slot* slot = nullptr;
    const DriveState* state = find(drive, &slot);
    if (!state) return {};
    refresh_titles(static_cast<size_t>(drive - FIRST_LOCAL_DRIVE));
    std::lock_guard<std::mutex> hold(slot->lock);
    return drive_ready(*state) ? slot->titles : CarriedTitles{};
}

DriveState LocalDrives::drive_snapshot(size_t index) {
    std::lock_guard<std::mutex> hold(slots_[index]->lock);
    return states_[index];
}

void LocalDrives::with_drive(size_t index, const std::function<void(const DriveState&)>& visit) {
    std::lock_guard<std::mutex> hold(slots_[index]->lock);
    visit(states_[index]);
}

void LocalDrives::publish_heard_with(const DrivePlayback::StatePublisher& publisher) {
    for (const std::unique_ptr<Slot>& slot : slots_) {
        std::lock_guard<std::mutex> hold(slot->lock);
        if (slot->playback) slot->playback->set_publisher(publisher);
        if (slot->physical) slot->physical->set_publisher(publisher);
    }
}

int LocalDrives::moved_fd() const { return output_ ? output_->moved.fd() : -1; }

void LocalDrives::take_moved() {
    if (output_) output_->moved.take();
}

void LocalDrives::set_output_gain(double gain) {
    if (!output_) return;
    output_->gain.store(gain);
    wake_audio();
}

void LocalDrives::wake_audio() {
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot->playback) slot->playback->wake();
}

size_t LocalDrives::changer_slot(size_t index) {
    std::lock_guard<std::mutex> hold(slots_[index]->lock);
    return slots_[index]->changer_slot;
}

void LocalDrives::restore_drive(size_t index, const KeptDrive& kept, double wall_now) {
    Slot& slot = *slots_[index];
    // A drive of the machine keeps its own tray and disc, and says how they stand.
    if (slot.physical || is_physical_drive(entries_[index].kind)) return;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        const DriveEntry& entry = entries_[index];
        if (kept.changer_slot != slot.changer_slot && entry.kind == DRIVE_FOLDER && folder_is_changer(entry.path)) {
            slot.changer_slot = kept.changer_slot;
            set_audio(index, load_drive(states_[index], entry, slot.changer_slot));
        }
        restore_kept_drive(states_[index], kept, clock_.now(), wall_now);
    }
    if (slot.playback) slot.playback->wake();
}
