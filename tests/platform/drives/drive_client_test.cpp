#include "platform/drives/drive_client.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/drives/open_drives.hpp"
#include "cdrom/sound_blaster.hpp"
#include "support/audio_fixtures.hpp"
#include "support/drive_fixtures.hpp"
#include "platform/sound/mixer_file.hpp"
#include "support/forked_drive_server.hpp"
#include "support/sound_fixtures.hpp"

namespace {

// One drive configuration in a private runtime folder of the test's own, and the servers its
// clients start.
struct ClientRig {
    DriveFixtureDir dir;
    std::string runtime = dir.path + "/tunedek";
    StartedServers started;
    SystemClock clock;

    DriveServerSetup server_setup(const std::string& name, int16_t count) {
        DriveServerSetup setup;
        setup.address = drive_server_address(runtime, name);
        setup.drive_count = count;
        setup.idle_seconds = 120;
        return setup;
    }
    std::vector<DriveEntry> long_discs(int count) {
        const std::string path = dir.write("long.disc", LONG_SILENT_DISC);
        return std::vector<DriveEntry>(static_cast<size_t>(count), DriveEntry{DRIVE_DISC_FILE, path});
    }
    std::unique_ptr<DriveClient> client(const std::string& name = "0123456789abcdef", int16_t count = 1,
                                        Clock* pace = nullptr) {
        DriveServerSetup setup = server_setup(name, count);
        DriveClientSetup client_setup{setup.address, count, FIRST_LOCAL_DRIVE};
        auto starter = std::make_unique<ForkingStarter>(setup, long_discs(count), started);
        return std::make_unique<DriveClient>(client_setup, std::move(starter), pace ? *pace : clock);
    }
};

int32_t qchannel_disc_frames(DriverService& drives, int16_t drive) {
    uint8_t block[11] = {};
    cd_read_qchannel(drives, drive, block);
    return msf_to_frames(block[8], block[9], block[10]);
}

// Environment variables set for one test and put back after it.
struct ScopedEnv {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
};

}  // namespace

TEST(DriveClient, PlaysAndReadsThroughTheServer) {
    ClientRig rig;
    auto drives = rig.client();
    EXPECT_EQ(cd_driver_present(*drives), 1);
    EXPECT_EQ(cd_first_drive(*drives), 3);
    ASSERT_EQ(cd_disc_ready(*drives, 3), 1);
    EXPECT_EQ(rig.started.starts, 1);
    EXPECT_TRUE(path_exists(rig.runtime + "/0123456789abcdef.sock"));

    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, 0);
    cd_play(*drives, 3, 0, 40 * 60 * 75);
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    cd_pause(*drives, 3);
    EXPECT_EQ(cd_status_flags(*drives, 3) & (CD_STATUS_PLAYING | CD_STATUS_PAUSED), CD_STATUS_PAUSED);
    uint8_t info[11] = {};
    EXPECT_EQ(cd_read_disc_info(*drives, 3, info) & REQUEST_ERROR, 0);
    EXPECT_EQ(info[2], 2);  // highest track
    EXPECT_EQ(drives->disc_problem(3), "");
    // A drive the configuration does not have is the server's to refuse.
    EXPECT_EQ(cd_read_disc_info(*drives, 4, info), REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT);
}

TEST(DriveClient, AsksTheServerForTheTitlesItsDiscCarries) {
    ClientRig rig;
    write_ramp(rig.dir.path + "/a.wav", 0, 300);
    const std::string sheet = rig.dir.write(
        "a.cue", "TITLE \"Over The Socket\"\nFILE a.wav WAVE\nTRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n");
    const DriveServerSetup setup = rig.server_setup("fedcba9876543210", 1);
    auto starter = std::make_unique<ForkingStarter>(setup, std::vector<DriveEntry>{{DRIVE_CUE_SHEET, sheet}}, rig.started);
    DriveClient drives(DriveClientSetup{setup.address, 1, FIRST_LOCAL_DRIVE}, std::move(starter), rig.clock);
    const CarriedTitles titles = drives.disc_titles(3);
    EXPECT_EQ(titles.sources[TITLES_FROM_SHEET].disc.title, "Over The Socket");
    ASSERT_EQ(titles.sources[TITLES_FROM_SHEET].tracks.size(), 1u);
    EXPECT_EQ(titles.sources[TITLES_FROM_SHEET].tracks[0].title, "One");
    EXPECT_FALSE(titles_present(drives.disc_titles(4).sources[TITLES_FROM_SHEET]));
    // The link is still good for the drive's requests.
    EXPECT_EQ(cd_disc_ready(drives, 3), 1);
}

TEST(DriveClient, AnswersReadsFromTheSharedPageWithoutARoundTrip) {
    ClientRig rig;
    auto drives = rig.client();
    ASSERT_EQ(cd_disc_ready(*drives, 3), 1);
    ASSERT_EQ(rig.started.servers.size(), 1u);
    const auto* served = rig.started.servers[0].requests;
    const uint64_t trips = drives->round_trips(), answered = served->load();

    for (int pass = 0; pass < 50; ++pass) {
        cd_status_flags(*drives, 3);
        qchannel_disc_frames(*drives, 3);
        uint8_t track[7] = {};
        cd_read_track_info(*drives, 3, 2, track);
        EXPECT_EQ(track[4], 19);  // track 2 at Red Book 20:00:00, less the pregap
    }
    EXPECT_EQ(drives->round_trips(), trips);
    EXPECT_EQ(served->load(), answered);

    // A command goes over, once, and its effect is in the page at once.
    cd_play(*drives, 3, 4500, 75 * 60);
    EXPECT_EQ(drives->round_trips(), trips + 1);
    EXPECT_EQ(served->load(), answered + 1);
    EXPECT_GE(qchannel_disc_frames(*drives, 3), 4500);
    EXPECT_EQ(drives->round_trips(), trips + 1);
}

TEST(DriveClient, ASecondClientOfTheSameConfigurationSharesTheDrives) {
    ClientRig rig;
    auto first = rig.client();
    auto second = rig.client();
    ASSERT_EQ(cd_disc_ready(*first, 3), 1);
    ASSERT_EQ(cd_disc_ready(*second, 3), 1);
    EXPECT_EQ(rig.started.starts, 1);

    cd_play(*first, 3, 9000, 75 * 600);
    EXPECT_EQ(cd_status_flags(*second, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    const int32_t position = qchannel_disc_frames(*second, 3);
    EXPECT_GE(position, 9000);
    EXPECT_LT(position, 9000 + 75 * 600);
    cd_stop(*second, 3);
    EXPECT_EQ(cd_status_flags(*first, 3) & (CD_STATUS_PLAYING | CD_STATUS_PAUSED), 0);
}

namespace {
bool readable_within(int fd, double seconds) {
    pollfd wait{fd, POLLIN, 0};
    return fd >= 0 && ::poll(&wait, 1, static_cast<int>(seconds * 1000)) > 0;
}
}  // namespace

TEST(DriveClient, TheServerSaysWhenAnotherPlayerChangesADrive) {
    ClientRig rig;
    auto waiting = rig.client();
    auto other = rig.client();
    for (DriveClient* client : {waiting.get(), other.get()}) ASSERT_EQ(cd_disc_ready(*client, 3), 1);
    waiting->take_changes();
    EXPECT_FALSE(readable_within(waiting->change_fd(), 0.2));  // nothing changed: a sleeper sleeps on
    cd_play(*other, 3, 9000, 75 * 60);
    ASSERT_TRUE(readable_within(waiting->change_fd(), 10));
    waiting->take_changes();
    EXPECT_FALSE(readable_within(waiting->change_fd(), 0.2));
    EXPECT_EQ(cd_status_flags(*waiting, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    cd_stop(*other, 3);
    ASSERT_TRUE(readable_within(waiting->change_fd(), 10));
    waiting->take_changes();
    EXPECT_EQ(cd_status_flags(*waiting, 3) & CD_STATUS_PLAYING, 0);
    // Its own requests go on answering, notices or not.
    cd_play(*waiting, 3, 100, 75 * 60);
    EXPECT_EQ(cd_status_flags(*waiting, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
}

TEST(DriveClient, ADifferentConfigurationGetsItsOwnServer) {
    ClientRig rig;
    auto one = rig.client(drive_config_name(drive_config_key("a.disc", "null", rig.dir.path)), 1);
    auto two = rig.client(drive_config_name(drive_config_key("a.disc;b.disc", "null", rig.dir.path)), 2);
    ASSERT_EQ(cd_disc_ready(*one, 3), 1);
    ASSERT_EQ(cd_disc_ready(*two, 4), 1);
    EXPECT_EQ(rig.started.starts, 2);
    ASSERT_EQ(rig.started.servers.size(), 2u);
    EXPECT_NE(rig.started.servers[0].pid, rig.started.servers[1].pid);
    EXPECT_EQ(cd_drive_count(*two), 2);
    EXPECT_EQ(cd_disc_ready(*one, 4), 0);

    cd_play(*one, 3, 0, 75 * 600);
    EXPECT_EQ(cd_status_flags(*two, 3) & CD_STATUS_PLAYING, 0);
    size_t sockets = 0;
    for (const auto& file : std::filesystem::directory_iterator(rig.runtime))
        sockets += file.path().extension() == ".sock";
    EXPECT_EQ(sockets, 2u);
}

TEST(DriveClient, AnUnreachableServerReadsAsNotReady) {
    ClientRig rig;
    rig.started.refuse = true;
    auto drives = rig.client("0123456789abcdef", 2);
    // The configuration alone says how many drives there are.
    EXPECT_EQ(cd_drive_count(*drives), 2);
    EXPECT_EQ(cd_first_drive(*drives), 3);
    uint8_t info[11] = {};
    EXPECT_EQ(cd_read_disc_info(*drives, 3, info), DRIVE_UNREACHABLE_STATUS);
    EXPECT_EQ(cd_disc_ready(*drives, 3), 0);
    DeviceRequest play;
    play.bytes[0] = 13;
    play.bytes[2] = CMD_PLAY_AUDIO;
    drives->send_request(3, play);
    EXPECT_EQ(request_status(play), REQUEST_DONE | REQUEST_ERROR | ERROR_NOT_READY);
    EXPECT_EQ(drives->disc_problem(3), DRIVE_SERVER_UNREACHABLE);
    EXPECT_EQ(drives->connections(), 0u);
}

TEST(DriveClient, ARefusedRuntimeFolderReadsAsNotReady) {
    ClientRig rig;
    ASSERT_EQ(::mkdir(rig.runtime.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(rig.runtime.c_str(), 0755), 0);
    auto drives = rig.client();
    EXPECT_EQ(cd_disc_ready(*drives, 3), 0);
    EXPECT_EQ(rig.started.starts, 0);
    // Said where the disc title stands, with what to do about it.
    EXPECT_EQ(drives->disc_problem(3), "Others may enter " + rig.runtime + ": chmod 700 it or remove it");
}

TEST(DriveClient, AFolderWhereTheServerKeepsItsFilesIsNamed) {
    const struct {
        std::string DriveServerAddress::*file;
        const char* role;
        bool as_link;
    } cases[] = {{&DriveServerAddress::state_path, "state file", false},
                 {&DriveServerAddress::socket_path, "socket", false},
                 {&DriveServerAddress::lock_path, "lock file", false},
                 {&DriveServerAddress::lock_path, "lock file", true}};
    for (const auto& c : cases) {
        ClientRig rig;
        ASSERT_EQ(::mkdir(rig.runtime.c_str(), 0700), 0);
        const std::string path = drive_server_address(rig.runtime, "0123456789abcdef").*c.file;
        if (c.as_link) {
            ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        }
        auto drives = rig.client();
        EXPECT_EQ(cd_disc_ready(*drives, 3), 0) << path;
        EXPECT_EQ(drives->disc_problem(3), std::string("The drive server's ") + c.role + " " + path + " is a " +
                                               (c.as_link ? "link" : "folder") + ": remove it");
    }
}

TEST(PrivateDirectory, SaysWhatIsWrongWithAFolderItMayNotUse) {
    DriveFixtureDir dir;
    std::string problem;
    EXPECT_TRUE(make_private_directory(dir.path + "/new", &problem));
    EXPECT_TRUE(make_private_directory(dir.path + "/new", &problem));  // and again, as it stands
    const std::string file = dir.write("file", "x");
    EXPECT_FALSE(make_private_directory(file, &problem));
    EXPECT_EQ(problem, "Not a folder: " + file + "; remove it or set XDG_RUNTIME_DIR");
    const std::string link = dir.path + "/link";
    ASSERT_EQ(::symlink((dir.path + "/new").c_str(), link.c_str()), 0);
    EXPECT_FALSE(make_private_directory(link, &problem));
    EXPECT_EQ(problem, "Not a folder: " + link + "; remove it or set XDG_RUNTIME_DIR");
    EXPECT_FALSE(make_private_directory(dir.path + "/no/such/place", &problem));
    EXPECT_EQ(problem, "Cannot make " + dir.path + "/no/such/place: No such file or directory");
    // Another user's folder: only root can make one to try it on.
    const std::string theirs = dir.path + "/theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    if (::chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
    EXPECT_FALSE(make_private_directory(theirs, &problem));
    EXPECT_EQ(problem, "Another user owns " + theirs + ": set XDG_RUNTIME_DIR");
}

namespace {
// Asks `ask` until it holds, for at most `seconds` of real time; the manual clock, when given,
// moves on with it, so reconnections are paced as they would be.
bool eventually(const std::function<bool()>& ask, double seconds = 20, ManualClock* pace = nullptr) {
    const double until = monotonic_seconds() + seconds;
    while (monotonic_seconds() < until) {
        if (ask()) return true;
        ::usleep(10000);
        if (pace) pace->advance(0.01);
    }
    return ask();
}
}  // namespace

TEST(DriveClient, ReplacesADeadServerInTheBackgroundWhichGoesOnWhereItWas) {
    ClientRig rig;
    ManualClock pace;
    auto drives = rig.client("0123456789abcdef", 1, &pace);
    ASSERT_EQ(cd_disc_ready(*drives, 3), 1);
    cd_play(*drives, 3, 9000, 75 * 600);
    ASSERT_EQ(rig.started.servers.size(), 1u);
    EXPECT_EQ(drives->drive_restarts(), 0u);
    const double killed_at = monotonic_seconds();
    const int32_t was = qchannel_disc_frames(*drives, 3);
    end_drive_server(rig.started.servers[0]);

    // The next request starts another server without waiting for it: the old page stands in.
    pace.advance(5);
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    EXPECT_LT(monotonic_seconds() - killed_at, 2.0);
    EXPECT_EQ(rig.started.starts, 2);
    ASSERT_TRUE(eventually([&] { return drives->drive_responding(3); }, 20, &pace));
    EXPECT_EQ(drives->connections(), 2u);
    EXPECT_EQ(drives->drive_restarts(), 1u);
    // The new server plays on from where the play would be by now.
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    const int32_t now = qchannel_disc_frames(*drives, 3);
    const auto ran = static_cast<int32_t>((monotonic_seconds() - killed_at) * 75);
    EXPECT_GE(now, was);
    EXPECT_LE(now, was + ran + 75);
    EXPECT_EQ(drives->drive_restarts(), 1u);
}

TEST(DriveClient, AStoppedServerLeavesTheDriveNotRespondingWithoutHoldingThePlayerUp) {
    ClientRig rig;
    auto drives = rig.client();
    ASSERT_EQ(cd_disc_ready(*drives, 3), 1);
    cd_play(*drives, 3, 0, 75 * 600);
    ASSERT_EQ(rig.started.servers.size(), 1u);
    const pid_t server = rig.started.servers[0].pid;
    ASSERT_EQ(::kill(server, SIGSTOP), 0);

    // Passes that only read find it out by themselves, and none of them is held up.
    double longest = 0;
    const bool seen = eventually([&] {
        const double before = monotonic_seconds();
        cd_status_flags(*drives, 3);
        const bool responding = drives->drive_responding(3);
        longest = std::max(longest, monotonic_seconds() - before);
        return !responding;
    });
    ASSERT_TRUE(seen);
    EXPECT_LT(longest, 1.0);
    // Commands are refused at once, without a wait.
    const double before = monotonic_seconds();
    for (int pass = 0; pass < 50; ++pass) {
        cd_pause(*drives, 3);
        SoundBlock block;
        drives->fetch(-1, false, block);
    }
    EXPECT_LT(monotonic_seconds() - before, 1.0);
    // Reads answer from the page as the drive last stood: still playing, the disc still there.
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    EXPECT_EQ(cd_disc_ready(*drives, 3), 1);
    EXPECT_EQ(rig.started.starts, 1);  // not replaced: it is alive

    ASSERT_EQ(::kill(server, SIGCONT), 0);
    // The late answers wake a player asleep on the socket; read once it has woken, they wake it
    // no more, and they are taken as answers, not as the server's end.
    ASSERT_TRUE(readable_within(drives->change_fd(), 10));
    EXPECT_TRUE(eventually([&] {
        drives->take_changes();
        return !readable_within(drives->change_fd(), 0.2);
    }));
    ASSERT_TRUE(eventually([&] { return drives->drive_responding(3); }));
    // None of the refused commands reached the drive: it plays on.
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    cd_pause(*drives, 3);
    EXPECT_EQ(cd_status_flags(*drives, 3) & CD_STATUS_PAUSED, CD_STATUS_PAUSED);
    EXPECT_EQ(drives->connections(), 1u);
    EXPECT_EQ(drives->drive_restarts(), 0u);
}

TEST(DriveClient, WithEveryDriveStillTheServerIsAskedWhetherItAnswersOnlySeldom) {
    ClientRig rig;
    ManualClock pace;
    auto drives = rig.client("0123456789abcdef", 1, &pace);
    ASSERT_EQ(cd_disc_ready(*drives, 3), 1);
    ASSERT_EQ(rig.started.servers.size(), 1u);
    const pid_t server = rig.started.servers[0].pid;
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    // A player that only reads the page of a still drive wakes the server for no ping: each
    // would cost both programs a wake-up, and the stopped server does not show until a command.
    for (int pass = 0; pass < 8; ++pass) {
        pace.advance(0.6);
        cd_status_flags(*drives, 3);
        EXPECT_TRUE(drives->drive_responding(3)) << pass;
    }
    // Now and then it is asked all the same.
    pace.advance(10);
    cd_status_flags(*drives, 3);
    pace.advance(0.6);
    cd_status_flags(*drives, 3);
    EXPECT_FALSE(drives->drive_responding(3));
    ASSERT_EQ(::kill(server, SIGCONT), 0);
}

TEST(DriveClient, TriesTheServerAtMostOnceASecond) {
    ClientRig rig;
    ManualClock pace;
    rig.started.refuse = true;
    auto drives = rig.client("0123456789abcdef", 1, &pace);
    EXPECT_EQ(cd_disc_ready(*drives, 3), 0);  // five requests, one attempt
    EXPECT_EQ(rig.started.starts, 1);
    pace.advance(0.5);
    EXPECT_EQ(cd_disc_ready(*drives, 3), 0);
    EXPECT_EQ(rig.started.starts, 1);
    pace.advance(0.6);
    rig.started.refuse = false;
    // After the first contact nothing waits for the server: it is taken when it is up.
    const double before = monotonic_seconds();
    cd_disc_ready(*drives, 3);
    EXPECT_LT(monotonic_seconds() - before, 2.0);
    EXPECT_TRUE(eventually([&] { return cd_disc_ready(*drives, 3) == 1; }));
    EXPECT_EQ(rig.started.starts, 2);
}

TEST(SpawnDetached, RunsInASessionOfItsOwnWithNothingOfOurs) {
    // The script reports through descriptor 3: its session and terminal (fields 6 and 7 of its
    // stat line), where its standard streams go, the descriptors it holds, and the environment.
    const std::string script =
        "read -r stat < /proc/$$/stat; set -- ${stat##*) };"
        "s=\"$4 $5\"; a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2);"
        "cd /proc/$$/fd; set -- *; d=\"$*\";"
        "printf '%s\\n%s\\n%s\\n%s\\n%s\\n%s\\n' \"$s\" \"$a\" \"$b\" \"$c\" \"$d\" \"$MARK\" >&3";
    const int report = spawn_detached("/bin/sh", {"sh", "-c", script}, {"MARK=here", "PATH=/usr/bin:/bin"});
    ASSERT_GE(report, 0);
    std::string text;
    char chunk[256];
    pollfd wait{report, POLLIN, 0};
    while (::poll(&wait, 1, 30000) > 0) {
        const ssize_t got = ::read(report, chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(report);
    std::istringstream lines(text);
    long session = 0, terminal = -1;
    lines >> session >> terminal;
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(session, 0);
    EXPECT_EQ(terminal, 0);
    std::string line;
    std::getline(lines, line);
    for (int fd = 0; fd < 3; ++fd) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "/dev/null") << fd;
    }
    ASSERT_TRUE(std::getline(lines, line));
    // Listing them costs the shell one descriptor of its own, for the folder it reads.
    std::istringstream held(line);
    std::set<int> fds;
    for (int fd; held >> fd;) fds.insert(fd);
    for (int fd = 0; fd < 4; ++fd) EXPECT_EQ(fds.count(fd), 1u) << line;
    EXPECT_LE(fds.size(), 5u) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "here");
}

TEST(SpawnDetached, ReadsEndOfFileWhenTheProgramCannotRun) {
    const int report = spawn_detached("/nonexistent/tunedek", {"tunedek"}, {});
    ASSERT_GE(report, 0);
    pollfd wait{report, POLLIN, 0};
    ASSERT_GT(::poll(&wait, 1, 30000), 0);
    char byte;
    EXPECT_EQ(::read(report, &byte, 1), 0);
    ::close(report);
}

TEST(OpenDrives, NoDrivesAtAllStartsNoServer) {
    DriveFixtureDir dir;
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path.c_str());
    env.set("TUNEDEK_DRIVES", nullptr);
    for (const char* list : {"", " ; "}) {
        env.set("TUNEDEK_CDROM", list);
        SystemClock clock;
        auto drives = open_drives(clock);
        ASSERT_EQ(dynamic_cast<DriveClient*>(drives.get()), nullptr);
        EXPECT_EQ(cd_driver_present(*drives), 0);
        uint8_t info[11] = {};
        EXPECT_EQ(cd_read_disc_info(*drives, 3, info), REQUEST_DONE | REQUEST_ERROR | ERROR_UNKNOWN_UNIT);
        EXPECT_FALSE(path_exists(dir.path + "/tunedek"));
    }
}

TEST(OpenDrives, LocalKeepsTheDrivesInThisProcess) {
    DriveFixtureDir dir;
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path.c_str());
    env.set("TUNEDEK_DRIVES", "local");
    env.set("TUNEDEK_CDROM", "demo;empty");
    ManualClock clock;
    auto drives = open_drives(clock);
    ASSERT_EQ(dynamic_cast<DriveClient*>(drives.get()), nullptr);
    EXPECT_NE(dynamic_cast<SoundCardLink*>(drives.get()), nullptr);  // the sound card is here too
    EXPECT_EQ(cd_drive_count(*drives), 2);
    EXPECT_EQ(cd_disc_ready(*drives, 3), 1);
    EXPECT_FALSE(path_exists(dir.path + "/tunedek"));
}

TEST(OpenDrives, AConfigurationWithDrivesIsServed) {
    DriveFixtureDir dir;
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path.c_str());
    env.set("TUNEDEK_DRIVES", nullptr);
    env.set("TUNEDEK_CDROM", "demo;demo;empty");
    SystemClock clock;
    auto drives = open_drives(clock);
    // Only made, never asked: asking would start this test program as a server.
    ASSERT_NE(dynamic_cast<DriveClient*>(drives.get()), nullptr);
    EXPECT_EQ(cd_drive_count(*drives), 3);
    EXPECT_EQ(cd_first_drive(*drives), 3);
}

namespace {
// A client whose server keeps a sound card, fed by the test before the server is forked.
struct SoundRig {
    ClientRig rig;
    SoundCard card;
    std::vector<uint8_t> ramp = std::vector<uint8_t>(30000);
    int64_t first = 0;
    std::unique_ptr<DriveClient> client;
    std::string mixer_path = rig.runtime + "/sb16.mixer";
    SoundRig() {
        for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<uint8_t>(k % 253);
        first = dsp_sample_index(monotonic_seconds());
        feed_dsp_bytes(card, first, ramp);
        DriveServerSetup setup = rig.server_setup("5b16cafe5b16cafe", 1);
        setup.card = &card;
        setup.mixer_path = mixer_path;
        auto starter = std::make_unique<ForkingStarter>(setup, rig.long_discs(1), rig.started);
        client = std::make_unique<DriveClient>(DriveClientSetup{setup.address, 1, FIRST_LOCAL_DRIVE},
                                               std::move(starter), rig.clock);
    }
    // The block holds the samples the card heard, in order, from where it starts.
    ::testing::AssertionResult in_step(const SoundBlock& block) {
        const int64_t at = block.start - first;
        if (at < 0 || at + SOUND_BLOCK_SAMPLES > static_cast<int64_t>(ramp.size()))
            return ::testing::AssertionFailure() << "block at " << at;
        for (int k = 0; k < SOUND_BLOCK_SAMPLES; ++k)
            if (block.samples[static_cast<size_t>(k)] != ramp[static_cast<size_t>(at + k)])
                return ::testing::AssertionFailure() << "sample " << k;
        return ::testing::AssertionSuccess();
    }
};
}  // namespace

TEST(DriveClientSound, BlocksOfTheServersCardComeInStepWithTheSoundHeard) {
    SoundRig s;
    SoundBlock block;
    s.client->fetch(-1, false, block);
    EXPECT_TRUE(s.in_step(block));
    const int64_t heard = dsp_sample_index(monotonic_seconds());
    EXPECT_LE(block.start, heard);
    EXPECT_GT(block.start, heard - DSP_SAMPLES_PER_SECOND / 5);
    const int64_t next = block.start + SOUND_BLOCK_SAMPLES;
    s.client->fetch(next, true, block);
    EXPECT_EQ(block.start, next);
    EXPECT_TRUE(s.in_step(block));
    EXPECT_EQ(s.client->sound_round_trips(), 2u);
    EXPECT_EQ(s.client->round_trips(), 0u);
}

TEST(DriveClientSound, AWholePassOfSampleReadsIsOneRoundTrip) {
    SoundRig s;
    ManualClock pass_clock;
    VirtualSb16 sb(0x220, *s.client, pass_clock);
    EXPECT_EQ(sb_dsp_reset(sb), 1);  // the DSP answers on this side
    EXPECT_EQ(s.client->sound_round_trips(), 0u);
    uint8_t previous = sb_read_sample(sb, 0x220);
    for (int k = 1; k < 541; ++k) {
        const uint8_t sample = sb_read_sample(sb, 0x220);
        ASSERT_EQ(sample, (previous + 1) % 253) << k;
        previous = sample;
    }
    EXPECT_EQ(s.client->sound_round_trips(), 1u);
    pass_clock.advance(0.02);
    sb_read_sample(sb, 0x220);
    EXPECT_EQ(s.client->sound_round_trips(), 2u);
}

TEST(DriveClientSound, MixerWritesReachTheCardAndAreKept) {
    SoundRig s;
    s.client->mixer_write(0x22, 0x77);
    s.client->mixer_write(0x44, 0x30);
    SoundBlock block;
    s.client->fetch(-1, false, block);
    EXPECT_EQ(sb16_mixer_read(block.mixer, 0x22), 0x77);
    EXPECT_EQ(sb16_mixer_read(block.mixer, 0x44), 0x30);
    Sb16Mixer kept;
    ASSERT_TRUE(load_mixer_file(s.mixer_path, kept));
    EXPECT_EQ(sb16_mixer_read(kept, 0x22), 0x77);
}

TEST(DriveClientSound, WithoutAServerTheCardIsSilentAndKeepsWhatWasWritten) {
    SoundRig s;
    s.rig.started.refuse = true;
    s.client->mixer_write(0x28, 0x99);
    SoundBlock block;
    s.client->fetch(500, false, block);
    EXPECT_EQ(block.start, 500);
    for (uint8_t sample : block.samples) ASSERT_EQ(sample, DSP_SILENCE);
    EXPECT_EQ(sb16_mixer_read(block.mixer, 0x28), 0x99);
    EXPECT_EQ(sb16_mixer_read(block.mixer, 0x22), 0xFF);
}
