#include "platform/drives/open_drives.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drives/drive_client.hpp"
#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/drives/request_codes.hpp"
#include "platform/sound/sound_card_tap.hpp"
#include "platform/sound/virtual_sb16.hpp"

extern char** environ;

namespace {

// No CD-ROM driver: the installation check finds none, and a request goes to no unit.
class NoDrives final : public DriverService {
public:
    InstallationCheck installation_check() override { return {}; }
    void send_request(int16_t, DeviceRequest& request) override {
        const uint16_t status = REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT;
        request.bytes[3] = static_cast<uint8_t>(status & 0xFF);
        request.bytes[4] = static_cast<uint8_t>(status >> 8);
    }
    std::string disc_problem(int16_t) override { return ""; }
};

std::string current_directory() {
    char text[4096];
    return ::getcwd(text, sizeof text) ? text : "/";
}

// Our environment, with the drive list resolved as the server's name was made from it.
std::vector<std::string> server_environment(const char* tunedek_cdrom, const std::string& cwd) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "TUNEDEK_CDROM=", 14) != 0) environment.push_back(*entry);
    }
    if (tunedek_cdrom) environment.push_back("TUNEDEK_CDROM=" + resolve_drive_list(tunedek_cdrom, cwd));
    return environment;
}

// The drives in this process, with the sound card beside them that hears them.
class LocalMachine final : public DriverService, public SoundCardLink {
public:
    explicit LocalMachine(Clock& clock)
        : tap_(card_), link_(card_, clock), drives_(parse_drive_list(std::getenv("TUNEDEK_CDROM")), clock, audio(clock)) {}
    InstallationCheck installation_check() override { return drives_.installation_check(); }
    void send_request(int16_t drive, DeviceRequest& request) override { drives_.send_request(drive, request); }
    std::string disc_problem(int16_t drive) override { return drives_.disc_problem(drive); }
    CarriedTitles disc_titles(int16_t drive) override { return drives_.disc_titles(drive); }
    void fetch(int64_t cursor, bool carry_on, SoundBlock& block) override { link_.fetch(cursor, carry_on, block); }
    void mixer_write(uint8_t index, uint8_t value) override {
        link_.mixer_write(index, value);
        drives_.wake_audio();
    }

private:
    DriveAudioSetup audio(Clock& clock) {
        DriveAudioSetup setup = drive_audio_from(resolve_audio_choice(parse_audio_choice(std::getenv("TUNEDEK_AUDIO"))), clock);
        setup.tap = &tap_;
        return setup;
    }
    SoundCard card_;
    SoundCardTap tap_;
    LocalSoundCardLink link_;
    LocalDrives drives_;  // last: its audio threads stop before the card goes
};

}  // namespace

std::unique_ptr<DriverService> open_local_drives(Clock& clock) { return std::make_unique<LocalMachine>(clock); }

std::unique_ptr<DriverService> open_drives(Clock& clock) {
    const char* mode = std::getenv("TUNEDEK_DRIVES");
    if (mode && std::strcmp(mode, "local") == 0) return open_local_drives(clock);
    const char* cdrom = std::getenv("TUNEDEK_CDROM");
    const char* audio = std::getenv("TUNEDEK_AUDIO");
    const std::vector<DriveEntry> entries = parse_drive_list(cdrom);
    if (entries.empty()) return std::make_unique<NoDrives>();
    const std::string cwd = current_directory();
    DriveClientSetup setup;
    setup.address =
        drive_server_address(drive_runtime_directory(), drive_config_name(drive_config_key(cdrom, audio, cwd)));
    setup.drive_count = static_cast<int16_t>(std::min(entries.size(), MAX_LOCAL_DRIVES));
    setup.first_drive = FIRST_LOCAL_DRIVE;
    auto starter = std::make_unique<SpawnedDriveServer>("/proc/self/exe", server_environment(cdrom, cwd));
    return std::make_unique<DriveClient>(std::move(setup), std::move(starter), clock);
}
