#include "platform/drives/local_drives.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "cdrom/requests.hpp"
#include "platform/drives/kept_drive.hpp"
#include "support/audio_fixtures.hpp"
#include "support/changer_fixture.hpp"
#include "support/drive_fixtures.hpp"
#include "support/tag_fixtures.hpp"

TEST(LocalDrives, NumbersDrivesFromD) {
    ManualClock clock;
    LocalDrives drives(parse_drive_list("demo;empty;demo"), clock);
    const InstallationCheck check = drives.installation_check();
    EXPECT_EQ(check.drive_count, 3);
    EXPECT_EQ(check.first_drive, 3);
    EXPECT_EQ(cd_disc_ready(drives, 3), 1);
    EXPECT_EQ(cd_disc_ready(drives, 4), 0);
    EXPECT_EQ(cd_disc_ready(drives, 5), 1);
    // Each drive has its own transport.
    cd_play(drives, 5, 0, 0);
    EXPECT_EQ(cd_status_flags(drives, 5) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    EXPECT_EQ(cd_status_flags(drives, 3) & CD_STATUS_PLAYING, 0);
}

TEST(LocalDrives, NoEntriesMeansNoDriver) {
    ManualClock clock;
    LocalDrives drives(parse_drive_list(""), clock);
    EXPECT_EQ(drives.installation_check().drive_count, 0);
    EXPECT_EQ(cd_driver_present(drives), 0);
}

TEST(LocalDrives, ADriveOutsideTheRangeIsAnUnknownUnit) {
    ManualClock clock;
    LocalDrives drives(parse_drive_list("demo"), clock);
    for (int16_t drive : {-1, 0, 2, 4, 30}) {
        uint8_t block[11] = {IOCTL_AUDIO_DISK_INFO, 0x77, 0x77};
        DeviceRequest request;
        request.bytes = {13, static_cast<uint8_t>(drive), CMD_IOCTL_INPUT};
        request.control = block;
        request.control_length = 11;
        drives.send_request(drive, request);
        EXPECT_EQ(request_status(request), REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT) << drive;
        EXPECT_EQ(block[1], 0x77) << drive;
        EXPECT_EQ(block[2], 0x77) << drive;
    }
    EXPECT_EQ(drives.disc_problem(9), "");
}

TEST(LocalDrives, MissingAndMalformedSourcesAreDrivesWithAProblem) {
    DriveFixtureDir dir;
    const std::string bad = dir.write("bad.disc", "leadout 01:00:00\n");
    const std::string missing = dir.path + "/gone.disc";
    ManualClock clock;
    LocalDrives drives({DriveEntry{DRIVE_DISC_FILE, missing}, DriveEntry{DRIVE_DISC_FILE, bad},
                        DriveEntry{DRIVE_FOLDER, dir.path + "/nothing here"}},
                       clock);
    EXPECT_EQ(drives.installation_check().drive_count, 3);
    EXPECT_EQ(drives.disc_problem(3), missing + ": no such file or folder");
    EXPECT_EQ(drives.disc_problem(4), bad + ":1: lead-out before any track");
    EXPECT_EQ(drives.disc_problem(5), dir.path + "/nothing here: no such file or folder");
    for (int16_t drive = 3; drive <= 5; ++drive) {
        EXPECT_EQ(cd_disc_ready(drives, drive), 0) << drive;
        EXPECT_EQ(cd_status_flags(drives, drive), CD_STATUS_VALID) << drive;  // present, door closed
    }
}

TEST(LocalDrives, ASpecialFileAsTheSourceIsADriveWithAProblemAtOnce) {
    DriveFixtureDir dir;
    const std::string pipe_cue = dir.path + "/pipe.cue", pipe_disc = dir.path + "/pipe.disc";
    const std::string pipe_folder = dir.path + "/pipe";
    for (const std::string& pipe : {pipe_cue, pipe_disc, pipe_folder}) ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero_cue = dir.path + "/zero.cue", zero_disc = dir.path + "/zero.disc";
    for (const std::string& zero : {zero_cue, zero_disc}) ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder_cue = dir.path + "/folder.cue", folder_disc = dir.path + "/folder.disc";
    for (const std::string& folder : {folder_cue, folder_disc}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::pair<DriveEntry, std::string> cases[] = {
        {{DRIVE_CUE_SHEET, pipe_cue}, "pipe.cue: cannot be read: a named pipe, not a file"},
        {{DRIVE_DISC_FILE, pipe_disc}, pipe_disc + ": a named pipe, not a file"},
        {{DRIVE_FOLDER, pipe_folder}, pipe_folder + ": a named pipe, not a folder"},
        {{DRIVE_CUE_SHEET, zero_cue}, "zero.cue: cannot be read: a device, not a file"},
        {{DRIVE_DISC_FILE, zero_disc}, zero_disc + ": a device, not a file"},
        {{DRIVE_CUE_SHEET, folder_cue}, "folder.cue: cannot be read: a folder, not a file"},
        {{DRIVE_DISC_FILE, folder_disc}, folder_disc + ": a folder, not a file"},
    };
    std::vector<DriveEntry> entries;
    for (const auto& [entry, problem] : cases) entries.push_back(entry);
    ManualClock clock;
    LocalDrives drives(entries, clock);
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto drive = static_cast<int16_t>(FIRST_LOCAL_DRIVE + k);
        EXPECT_EQ(drives.disc_problem(drive), cases[k].second);
        EXPECT_EQ(cd_disc_ready(drives, drive), 0) << cases[k].second;
    }
}

TEST(LocalDrives, LoadDriveReplacesTheDiscAndAdvancesTheGeneration) {
    ManualClock clock;
    LocalDrives drives(parse_drive_list("demo"), clock);
    DriveState& state = drives.drive_states()[0];
    cd_play(drives, 3, 0, 0);
    const uint32_t before = state.generation;
    load_drive(state, DriveEntry{DRIVE_EMPTY, "empty"});
    EXPECT_GT(state.generation, before);
    EXPECT_EQ(state.transport, TRANSPORT_STOPPED);
    EXPECT_EQ(cd_disc_ready(drives, 3), 0);
}

TEST(LocalDrives, UsesTheClockGiven) {
    ManualClock clock;
    clock.seconds = 1000;
    LocalDrives drives(parse_drive_list("demo"), clock);
    cd_play(drives, 3, 0, 0);
    clock.advance(4);
    uint8_t q[11] = {};
    cd_read_qchannel(drives, 3, q);
    EXPECT_EQ(q[9], 4);  // disc time 00:04:00 less the pregap
}

TEST(LocalDrives, StopsAtZ) {
    ManualClock clock;
    LocalDrives drives(std::vector<DriveEntry>(30, DriveEntry{DRIVE_EMPTY, "empty"}), clock);
    EXPECT_EQ(drives.installation_check().drive_count, 23);  // D: to Z:
}

TEST(LocalDrives, AChangerPutsInItsNextDiscEachTimeTheTrayCloses) {
    TempFolder dir;
    write_two_disc_changer(dir);
    ManualClock clock;
    LocalDrives drives({DriveEntry{DRIVE_FOLDER, dir.path.string()}}, clock);
    auto tracks = [&] {
        uint8_t block[11] = {};
        cd_read_disc_info(drives, 3, block);
        return int{block[2]};
    };
    EXPECT_EQ(tracks(), 1);
    cd_set_volume(drives, 3, 10, 20, 30, 40);
    cd_door_control(drives, 3, DOOR_CLOSE);  // already closed: the same disc
    EXPECT_EQ(tracks(), 1);
    for (const int want : {2, 1, 2}) {
        cd_door_control(drives, 3, DOOR_EJECT);
        EXPECT_EQ(cd_disc_ready(drives, 3), 0);
        cd_door_control(drives, 3, DOOR_CLOSE);
        EXPECT_EQ(cd_disc_ready(drives, 3), 1);
        EXPECT_EQ(tracks(), want);
    }
    // The drive's own settings stay with it.
    EXPECT_EQ(drives.drive_states()[0].volume, (std::array<uint8_t, 4>{10, 20, 30, 40}));
}

TEST(LocalDrives, ReportTheTitlesTheDiscInTheTrayCarries) {
    TempFolder dir;
    write_ramp(dir.file("a.wav"), 0, 300);
    const std::string sheet = dir.write("a.cue", "TITLE \"In The Tray\"\nFILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ManualClock clock;
    LocalDrives drives(parse_drive_list((sheet + ";empty").c_str()), clock);
    EXPECT_EQ(drives.disc_titles(3).sources[TITLES_FROM_SHEET].disc.title, "In The Tray");
    EXPECT_FALSE(titles_present(drives.disc_titles(4).sources[TITLES_FROM_SHEET]));
    EXPECT_FALSE(titles_present(drives.disc_titles(9).sources[TITLES_FROM_SHEET]));
    drives.drive_states()[0].door_open = true;
    EXPECT_FALSE(titles_present(drives.disc_titles(3).sources[TITLES_FROM_SHEET]));
}

TEST(LocalDrives, ARestoredChangerHoldsTheDiscItKeptAndTheTrayAsItWas) {
    TempFolder dir;
    write_two_disc_changer(dir);
    ManualClock clock;
    LocalDrives drives({DriveEntry{DRIVE_FOLDER, dir.path.string()}, DriveEntry{DRIVE_DEMO, "demo"}}, clock);
    EXPECT_EQ(drives.changer_slot(0), 0u);
    KeptDrive kept;
    kept.changer_slot = 1;  // the two-track disc
    kept.highest_track = 2;
    kept.door_open = true;
    kept.volume = {1, 2, 3, 4};
    drives.restore_drive(0, kept, 0);
    EXPECT_EQ(drives.changer_slot(0), 1u);
    EXPECT_EQ(cd_status_flags(drives, 3) & CD_STATUS_DOOR_OPEN, CD_STATUS_DOOR_OPEN);
    EXPECT_EQ(drives.drive_states()[0].volume, kept.volume);
    // Closed, the tray reads the next disc round, as it would have.
    cd_door_control(drives, 3, DOOR_CLOSE);
    uint8_t block[11] = {};
    cd_read_disc_info(drives, 3, block);
    EXPECT_EQ(block[2], 1);

    // The demo drive was kept ten seconds into a play of track 2, a second before now.
    const DriveState playing = drives.drive_snapshot(1);
    cd_play(drives, 4, playing.track_start[2] - 150, 0);
    const KeptDrive demo = keep_drive(drives.drive_snapshot(1), 1, "demo", 0, clock.now() + 10, 5000);
    LocalDrives fresh({DriveEntry{DRIVE_FOLDER, dir.path.string()}, DriveEntry{DRIVE_DEMO, "demo"}}, clock);
    fresh.restore_drive(1, demo, 5001);
    EXPECT_EQ(cd_status_flags(fresh, 4) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    EXPECT_EQ(drive_position(fresh.drive_snapshot(1), clock.now()), playing.track_start[2] - 150 + 11 * 75);
}

TEST(LocalDrives, TitlesAreReadAgainWhenAFileTheyCameFromChanges) {
    TempFolder dir;
    const std::string folder = dir.file("rip");
    ::mkdir(folder.c_str(), 0700);
    write_ramp(folder + "/01.flac", 0, 300, 0, FLAC_16);
    write_ramp(folder + "/02.flac", 0, 300, 0, FLAC_16);
    write_tags(folder + "/01.flac", {"Old Album", "", "Band", "Old One", 1});
    write_tags(folder + "/02.flac", {"Old Album", "", "Band", "Two", 2});
    const std::string sheet = dir.write("a.cue", "TITLE \"Old Sheet\"\nFILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    write_ramp(dir.file("a.wav"), 0, 300);
    ManualClock clock;
    LocalDrives drives(parse_drive_list((folder + ";" + sheet).c_str()), clock);
    auto tags = [&] { return titles_of(drives.disc_titles(3).sources[TITLES_FROM_TAGS]); };
    auto sheet_title = [&] { return drives.disc_titles(4).sources[TITLES_FROM_SHEET].disc.title; };
    ASSERT_EQ(tags(), (std::vector<std::string>{"Band|Old One", "Band|Two"}));
    ASSERT_EQ(sheet_title(), "Old Sheet");
    write_tags(folder + "/01.flac", {"New Album", "", "Band", "New One", 1});
    dir.write("a.cue", "TITLE \"New Sheet\"\nFILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // Whatever the file system's clock says, the change is a later time than the first reading.
    for (const std::string& path : {folder + "/01.flac", sheet}) {
        const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), later, 0);
    }
    clock.advance(TITLE_CHECK_SECONDS);
    EXPECT_EQ(tags(), (std::vector<std::string>{"Band|New One", "Band|Two"}));
    EXPECT_EQ(drives.disc_titles(3).sources[TITLES_FROM_TAGS].disc.title, "New Album");
    EXPECT_EQ(sheet_title(), "New Sheet");
    // A file whose sound changed makes another disc: its titles wait for the tray to close on it.
    write_ramp(folder + "/02.flac", 0, 600, 0, FLAC_16);
    write_tags(folder + "/02.flac", {"New Album", "", "Band", "Longer Two", 2});
    const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 20, 0}};
    ::utimensat(AT_FDCWD, (folder + "/02.flac").c_str(), later, 0);
    clock.advance(TITLE_CHECK_SECONDS);
    EXPECT_EQ(tags(), (std::vector<std::string>{"Band|New One", "Band|Two"}));
}
