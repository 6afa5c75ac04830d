#pragma once
// The drives of this process: one virtual drive per entry of the drive list, numbered from D:,
// answering requests on the clock given. With audio, each drive has a thread of its own that
// plays its disc to its sink, and the position it reports is that of the sound heard.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_sink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/drives/disc_source.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/driver_service.hpp"
#include "platform/drives/physical_drive.hpp"
#include "platform/drives/playback.hpp"
#include "platform/drives/virtual_drive.hpp"

struct KeptDrive;

constexpr int16_t FIRST_LOCAL_DRIVE = 3;  // D:
constexpr size_t MAX_LOCAL_DRIVES = 23;   // D: to Z:

// Loads the disc an entry names into a drive (door closed, stopped) and returns its sound, or
// nullptr for a silent disc or none. A path that does not exist gives a drive with no disc and
// says so in `problem`. A changer's folder loads its disc numbered `changer_slot`.
// `titles`, when given, gets what the disc names itself (nothing for a disc that names nothing).
std::unique_ptr<DiscAudio> load_drive(DriveState& drive, const DriveEntry& entry, size_t changer_slot = 0,
                                      CarriedTitles* titles = nullptr);

struct DriveAudioSetup {
    // The sink of drive `index` (0 for D:). Unset: the drives make no sound and run by the clock.
    std::function<std::shared_ptr<AudioSink>(size_t index)> open_sink;
    // Where the output passes on its way (the sound card), or nullptr.
    PlaybackTap* tap = nullptr;
};
// The output chosen (see resolve_audio_choice), a sink of its own for each drive.
DriveAudioSetup drive_audio_from(const AudioChoice& choice, Clock& clock);

// A file as it stood: its modification time and size (-1 when it could not be looked at).
struct FileStamp {
    std::string path;
    int64_t mtime_ns = -1, size = -1;
    bool operator==(const FileStamp&) const = default;
};
// At most this often a drive looks whether its disc's files have changed.
constexpr double TITLE_CHECK_SECONDS = 1.0;

class LocalDrives final : public DriverService {
public:
    // Entries beyond Z: are left out. `clock` times the drives and their sound.
    LocalDrives(std::vector<DriveEntry> entries, Clock& clock, DriveAudioSetup audio = {});
    ~LocalDrives() override;
    LocalDrives(const LocalDrives&) = delete;
    LocalDrives& operator=(const LocalDrives&) = delete;

    InstallationCheck installation_check() override;
    void send_request(int16_t drive, DeviceRequest& request) override;
    std::string disc_problem(int16_t drive) override;
    CarriedTitles disc_titles(int16_t drive) override;

    // In drive-number order from FIRST_LOCAL_DRIVE. Without audio nothing else touches them;
    // with audio, read them through drive_snapshot.
    std::vector<DriveState>& drive_states() { return states_; }
    const std::vector<DriveEntry>& drive_entries() const { return entries_; }
    size_t drive_count() const { return states_.size(); }
    // A copy of drive `index` (0 for D:) as it stands, taken under its lock.
    DriveState drive_snapshot(size_t index);

    // Calls `visit` with drive `index`'s state under the drive's lock.
    void with_drive(size_t index, const std::function<void(const DriveState&)>& visit);
    // From now on each audio thread hands its drive's state to `publisher`, under the drive's
    // lock, each time it moves the heard position or ends the play, and no longer signals
    // moved_fd; an empty publisher goes back to the signal. Without audio it is never called.
    void publish_heard_with(const DrivePlayback::StatePublisher& publisher);
    // Readable when an audio thread has moved a drive's heard position or ended its play
    // (-1 without audio, or while a publisher takes them); take_moved() reads it empty.
    int moved_fd() const;
    void take_moved();
    // The gain of every drive's output when no tap gives it (1 = unity).
    void set_output_gain(double gain);
    // Makes every audio thread look at its drive and the output's levels: after a mixer change.
    void wake_audio();
    // Which of a changer's discs drive `index` holds (0 for a drive that is no changer).
    size_t changer_slot(size_t index);
    // Takes up what virtual drive `index` kept when its last server left: the changer's disc,
    // then the tray, lock, volumes and transport; `wall_now` is the wall clock's seconds now.
    // A physical drive is left as the machine's drive stands.
    void restore_drive(size_t index, const KeptDrive& kept, double wall_now);

private:
    struct Slot {
        std::mutex lock;  // guards the drive's state against its audio thread
        size_t changer_slot = 0;
        std::unique_ptr<DrivePlayback> playback;
        std::unique_ptr<PhysicalDrive> physical;  // a drive of the machine; goes before its audio thread
        CarriedTitles titles;  // of the disc in the tray
        // The files they were read from as they stood then, and when that was last looked at.
        std::vector<FileStamp> title_stamps;
        double titles_checked_at = 0;
    };
    // With the slot's lock held: what the titles just read came from.
    void stamp_titles(Slot& slot);
    // Reads a disc's titles again when a file they came from has changed since (re-tagged).
    void refresh_titles(size_t index);
    DriveState* find(int16_t drive, Slot** slot);
    // With `lock` held: hands the disc's sound to the drive's audio thread.
    void set_audio(size_t index, std::unique_ptr<DiscAudio> audio);
    void load_next_changer_disc(size_t index);

    std::vector<DriveEntry> entries_;
    std::vector<DriveState> states_;
    Clock& clock_;
    std::unique_ptr<PlaybackOutput> output_;  // with audio
    std::vector<std::unique_ptr<Slot>> slots_;
};
