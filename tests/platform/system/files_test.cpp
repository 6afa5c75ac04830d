#include "platform/system/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/drive_fixtures.hpp"
#include "tui/error_trap.hpp"

namespace {
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The trap's number and text of a read, or {0, ""} when it succeeded.
std::pair<int, std::string> read_fault(const std::string& path, size_t limit = SETUP_FILE_LIMIT) {
    try {
        read_text_lines(path, limit);
    } catch (const TrapError& error) {
        return {error.number, error.what()};
    }
    return {0, ""};
}
}  // namespace

TEST(ReadFile, RefusesWhatIsNoRegularFileAtOnceAndNamesIt) {
    DriveFixtureDir dir;
    const std::string pipe = dir.path + "/tunedek.cfg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = dir.path + "/zero.cue";
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder = dir.path + "/CD012345.CD";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string socket_path = dir.path + "/tunedek.msg";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // A pipe with no writer would hold a plain open for ever; /dev/zero would never end.
    const std::pair<std::string, std::string> cases[] = {
        {pipe, ": a named pipe, not a file"},
        {zero, ": a device, not a file"},
        {folder, ": a folder, not a file"},
        {socket_path, ": No such device or address"},
    };
    for (const auto& [path, what] : cases) {
        const auto [number, text] = read_fault(path);
        EXPECT_NE(number, 0) << path;
        EXPECT_EQ(text.rfind(path, 0), 0u) << text;
        EXPECT_NE(text.find(what), std::string::npos) << text << " / " << what;
    }
    EXPECT_EQ(read_fault(pipe).first, ERR_INPUT_PAST_END);
    const auto [number, text] = read_fault(dir.path + "/missing.cfg");
    EXPECT_EQ(number, ERR_FILE_NOT_FOUND);
    EXPECT_EQ(text, dir.path + "/missing.cfg: No such file or directory");
    ::close(listener);
}

TEST(ReadFile, TakesAFileUpToItsLimitAndNothingPastIt) {
    DriveFixtureDir dir;
    const std::string path = dir.write("lines.txt", "one\r\ntwo\nthree");
    EXPECT_EQ(read_text_lines(path, 14), (std::vector<std::string>{"one", "two", "three"}));
    const auto [number, text] = read_fault(path, 13);
    EXPECT_EQ(number, ERR_INPUT_PAST_END);
    EXPECT_NE(text.find("too large"), std::string::npos) << text;

    // A huge file is refused by its size, before a byte is read.
    const std::string huge = dir.path + "/huge.CD";
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
    ::close(fd);
    EXPECT_EQ(read_fault(huge, LIBRARY_FILE_LIMIT).first, ERR_INPUT_PAST_END);
    std::string bytes, problem;
    EXPECT_FALSE(read_file_bytes(huge, LIBRARY_FILE_LIMIT, bytes, problem));
    EXPECT_EQ(problem, huge + ": larger than 4 MB, too large for this kind of file");
    EXPECT_TRUE(bytes.empty());
}

TEST(ReadFile, OpenRegularFileGivesADescriptorOnlyForAFile) {
    DriveFixtureDir dir;
    std::string problem;
    const int fd = open_regular_file(dir.write("a.wav", "RIFF"), problem);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ::close(fd);
    EXPECT_EQ(open_regular_file(dir.path, problem), -1);
    EXPECT_EQ(problem, dir.path + ": a folder, not a file");
}

TEST(SaveFile, ReplacesALinkAtTheFinalNameAndLeavesItsTargetAlone) {
    DriveFixtureDir dir;
    const std::string target = dir.write("target.txt", "precious");
    const std::string path = dir.path + "/CD012345.CD";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    write_text_lines(path, {"Disc", "Song"});
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(contents(path), "Disc\r\nSong\r\n");
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"CD012345.CD", "target.txt"}));
}

TEST(SaveFile, NeverWritesThroughALinkPlantedAtATemporaryName) {
    DriveFixtureDir dir;
    const std::string target = dir.write("target.txt", "precious");
    const std::string path = dir.write("tunedek.cfg", "old");
    // Where saves of older versions wrote, and a name of the shape saves now use.
    for (const std::string& planted : {path + ".tmp~", path + ".abcdefgh.tmp~"})
        ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    write_file_atomic(path, "new");
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(contents(target), "precious");
    // The planted links went with the clearing of stale temporary files; their target stays.
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"target.txt", "tunedek.cfg"}));
}

TEST(SaveFile, RemovesTheTemporaryFilesAKilledSaveLeftButNotOnesInUse) {
    DriveFixtureDir dir;
    const std::string path = dir.write("CD012345.T01", "old");
    dir.write("CD012345.T01.k1lled00.tmp~", "half a save");
    dir.write("CD012345.T01.tmp~", "an older version's half save");
    // A save going on at this moment holds a lock on its file.
    const std::string busy = dir.write("CD012345.T01.busy0000.tmp~", "being written");
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Other files that only look alike stay.
    dir.write("CD012345.T02.k1lled00.tmp~", "another file's");
    dir.write("CD012345.T01.notes.tmp~", "not ours");
    write_file_atomic(path, "new");
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"CD012345.T01", "CD012345.T01.busy0000.tmp~",
                                                          "CD012345.T02.k1lled00.tmp~", "CD012345.T01.notes.tmp~"}));
    ::close(held);
}

TEST(SaveFile, AFolderAtTheNameIsRefusedAndKept) {
    DriveFixtureDir dir;
    const std::string path = dir.path + "/CD012345.CD";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    try {
        write_file_atomic(path, "x");
        FAIL() << "saved over a folder";
    } catch (const TrapError& error) {
        EXPECT_EQ(error.number, ERR_WRITE_REFUSED);
        EXPECT_EQ(std::string(error.what()).rfind(path + ": not saved (", 0), 0u) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"CD012345.CD"}));
}

namespace {
// Runs `body` in a child with a mount namespace of its own, in which `dir` is a tmpfs of `bytes`;
// its result comes back as text. Empty when no such namespace may be made here.
std::string on_small_tmpfs(const std::string& dir, size_t bytes, const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return "";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        bool isolated = ::unshare(CLONE_NEWNS) == 0;
        if (!isolated && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // Unprivileged: map ourselves to root of the new user namespace.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            isolated = true;
        }
        // Private first, or the mount would show in the parent's namespace too.
        if (!isolated || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tunedek-test", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
            ::_exit(3);
        const std::string result = "ran:" + body();
        [[maybe_unused]] const ssize_t n = ::write(report[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string result;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(report[0], chunk, sizeof chunk)) > 0) result.append(chunk, static_cast<size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result.rfind("ran:", 0) == 0 ? result.substr(4) : "";
}
}  // namespace

TEST(SaveFile, AFullDiskSaysSoAndKeepsTheOldFile) {
    DriveFixtureDir dir;
    const std::string disk = dir.path + "/disk";
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    const std::string result = on_small_tmpfs(disk, 64 * 1024, [&]() -> std::string {
        const std::string path = disk + "/CD012345.CD";
        std::ofstream(path) << "Old title\r\n";
        // Fill what is left of the disk.
        const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        std::string outcome;
        try {
            write_file_atomic(path, std::string(16 * 1024, 'n'));
            outcome = "saved";
        } catch (const TrapError& error) {
            outcome = std::to_string(error.number) + "|" + error.what();
        }
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            names += entry.path().filename().string() + ",";
        return outcome + "|" + contents(path) + "|" + names;
    });
    if (result.empty()) GTEST_SKIP() << "no mount namespace may be made here";
    std::vector<std::string> parts;
    for (size_t begin = 0, bar; begin <= result.size(); begin = bar + 1) {
        bar = result.find('|', begin);
        if (bar == std::string::npos) bar = result.size();
        parts.push_back(result.substr(begin, bar - begin));
    }
    ASSERT_EQ(parts.size(), 4u) << result;
    EXPECT_EQ(parts[0], std::to_string(ERR_DISK_FULL));
    EXPECT_EQ(parts[1], disk + "/CD012345.CD: not saved (the disk is full); the old file is kept");
    EXPECT_EQ(parts[2], "Old title\r\n");
    // Only the old file and the filler are on the disk: no temporary file is left.
    EXPECT_TRUE(parts[3] == "CD012345.CD,filler," || parts[3] == "filler,CD012345.CD,") << parts[3];
    EXPECT_EQ(error_text(ERR_DISK_FULL, 0), "The disk is full: the file was not saved, and the old file is kept.");
}
