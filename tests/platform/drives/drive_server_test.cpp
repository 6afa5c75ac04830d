/*
 * Exercises a server process that runs CD drives on behalf of client programs, from the bytes of
 * its messages up to its place on the desktop's session bus. The first groups call the message
 * coders, the naming, the directory checks and the page functions directly in the test process.
 * The later ones mostly fork a server through ServerRig or fork_server_main and talk to it by hand
 * with RawConnection or through DriveClient. They judge it by its replies, by the drive state it
 * publishes in a shared page, by the files it leaves and by when it exits. A forked server works
 * on a copy of the setup, so a test changes setup before it calls start().
 */
#include "platform/drives/drive_server.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "cdrom/requests.hpp"
#include "platform/audio/audio_sink.hpp"
#include "platform/drives/drive_client.hpp"
#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/kept_drive.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/system/files.hpp"
#include "support/audio_fixtures.hpp"
#include "support/drive_fixtures.hpp"
#include "support/forked_drive_server.hpp"
#include "support/private_bus.hpp"

namespace {

// Everything one forked server needs, in a temporary folder of its own. The constructor only
// prepares; start() forks, which leaves a test room to add a stop descriptor or a bus address in
// between. `dir` is declared first and so destroyed last, after the destructor's body has ended
// the server that uses the folder.
struct ServerRig {
    DriveFixtureDir dir;
    DriveServerSetup setup;
    std::vector<DriveEntry> entries;
    ForkedDriveServer server;

    // The default of 120 seconds is longer than the 60 seconds the tests wait for an exit, so an
    // exit within that wait has another cause than idleness. The checks here are EXPECT because a
    // fatal ASSERT returns from its function, which a constructor does not allow.
    explicit ServerRig(double idle_seconds = 120) {
        const std::string runtime = dir.path + "/tunedek";
        EXPECT_TRUE(make_private_directory(runtime));
        setup.address = drive_server_address(runtime, "0123456789abcdef");
        setup.drive_count = 1;
        setup.idle_seconds = idle_seconds;
        entries = {DriveEntry{DRIVE_DISC_FILE, dir.write("long.disc", LONG_SILENT_DISC)}};
    }
    // Also runs when the server has already left by itself or was never forked, as in the test
    // that serves from a thread.
    ~ServerRig() { end_drive_server(server); }
    // Can be called again after end_drive_server(): the successor gets the same address and
    // entries, which is how the tests replace a server.
    bool start() { return fork_drive_server(setup, entries, server); }
};

// A connection made by hand, as a client of another build would make it.
struct RawConnection {
    // Both descriptors are -1 until open() fills them, and the destructor closes only what was
    // really opened, so a connection that failed halfway needs no care from the test.
    int fd = -1;
    int page_fd = -1;
    // Bytes received but not yet taken as a message. It has to live as long as the connection,
    // because one read may bring the start of the next message along.
    std::vector<uint8_t> input;
    WelcomeInfo welcome;
    ~RawConnection() {
        if (fd >= 0) ::close(fd);
        if (page_fd >= 0) ::close(page_fd);
    }
    // The server speaks first: the welcome arrives without a request, and the descriptor of the
    // shared page comes with it. Call this once per object, since a second call would overwrite
    // descriptors that are still open.
    bool open(const std::string& socket_path) {
        fd = connect_unix_socket(socket_path);
        Message message;
        return fd >= 0 && receive_message(fd, input, message, 30, &page_fd) && message.type == MSG_WELCOME &&
               decode_welcome(message.payload, welcome);
    }
    // The answer, past any notices of changed drives that came before it.
    bool ask(uint8_t type, const std::vector<uint8_t>& payload, Message& answer) {
        // False means that sending failed or that no further message could be received. An answer
        // of an unexpected type still gives true, so callers check answer.type themselves.
        if (!send_bytes(fd, encode_message(type, payload))) return false;
        while (receive_message(fd, input, answer, 30)) {
            if (answer.type != MSG_DRIVES_CHANGED) return true;
            ++notices;
        }
        return false;
    }
    // Counts the notices that ask() skipped while it looked for its answer.
    int notices = 0;
};

// Builds a request for the first and last track and the lead-out. The request only points at
// `block`, which must hold at least 11 bytes and outlive it, because the reply is written there.
// The length is given twice, in byte 18 and in control_length, and the two have to agree.
DeviceRequest disc_info_request(uint8_t* block) {
    DeviceRequest request;
    request.bytes[0] = 13;
    request.bytes[1] = 3;
    request.bytes[2] = CMD_IOCTL_INPUT;
    request.bytes[18] = 11;
    block[0] = IOCTL_AUDIO_DISK_INFO;
    request.control = block;
    request.control_length = 11;
    return request;
}

// Start and count are frames, 75 to the second, stored low byte first at bytes 14 to 17 and 18 to
// 21. A count of 40 * 60 * 75 is 180000, or 0x2BF20, so bytes 18 to 21 become 20 BF 02 00.
DeviceRequest play_request(int32_t start, int32_t count) {
    DeviceRequest request;
    request.bytes[0] = 13;
    request.bytes[1] = 3;
    request.bytes[2] = CMD_PLAY_AUDIO;
    for (int i = 0; i < 4; ++i) {
        request.bytes[14 + i] = static_cast<uint8_t>(start >> (8 * i));
        request.bytes[18 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    return request;
}

// Sends to drive 3, the rig's only drive, which is slot 0 in the shared page. The reply is decoded
// into the same request, so its status bytes and control block change in place. True says that a
// reply came, not that the drive accepted the request; for that, look at request_status().
bool send_over(RawConnection& connection, DeviceRequest& request) {
    Message answer;
    return connection.ask(MSG_DRIVE_REQUEST, encode_drive_request(3, request), answer) &&
           answer.type == MSG_DRIVE_REPLY && decode_drive_reply(answer.payload, request);
}

// Runs the program's server mode in a child, in `dir` with the environment a player would give
// it; true once it takes connections.
bool fork_server_main(const std::string& dir, const char* cdrom, ForkedDriveServer& server) {
    // The environment and the working folder change only in the child, so the test process keeps
    // its own. A relative `cdrom` is therefore resolved against `dir`. TUNEDEK_AUDIO is removed so
    // that the server's name does not depend on the machine running the tests, and a client finds
    // it by passing nullptr for the audio setting.
    return fork_server_process(server, -1, [&](int) {
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("TUNEDEK_CDROM", cdrom, 1);
        ::setenv("TUNEDEK_DRIVE_IDLE", "0.5", 1);
        ::unsetenv("TUNEDEK_AUDIO");
        if (::chdir(dir.c_str()) != 0) return 3;
        // Arrays rather than literals, because argv takes pointers to writable characters. The
        // closing nullptr is not part of the count of 3.
        char program[] = "tunedek", mode[] = "--drive-server", fd[] = "--ready-fd=3";
        char* argv[] = {program, mode, fd, nullptr};
        return drive_server_main(3, argv);
    });
}

}  // namespace

// ---- Messages ---------------------------------------------------------------------------------

TEST(DriveMessages, TakesOnlyWholeMessagesAndRefusesForeignHeaders) {
    struct Case {
        std::vector<uint8_t> bytes;
        MessageTake want;
        // Bytes that must remain in the buffer. For INCOMPLETE and MALFORMED that is the full
        // input: only a whole message is removed.
        size_t left;
    };
    // A header has 8 bytes: the type, three bytes that must be zero, and the payload length with
    // its low byte first. With a length of 3 a message needs 11 bytes, so 10 are incomplete and 11
    // are taken. In the last case 0x20 is the third length byte, which makes 0x20 * 65536, or
    // 2097152.
    const Case cases[] = {
        {{}, MessageTake::INCOMPLETE, 0},
        {{2, 0, 0, 0, 3, 0, 0}, MessageTake::INCOMPLETE, 7},
        {{2, 0, 0, 0, 3, 0, 0, 0, 9, 9}, MessageTake::INCOMPLETE, 10},
        {{2, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9}, MessageTake::TAKEN, 0},
        {{2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}, MessageTake::TAKEN, 4},  // an empty payload; the next header stays
        {{2, 1, 0, 0, 0, 0, 0, 0}, MessageTake::MALFORMED, 8},
        {{2, 0, 0, 0, 0, 0, 0x20, 0}, MessageTake::MALFORMED, 8},  // 2 MiB: past the limit
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer = c.bytes;
        Message message;
        EXPECT_EQ(take_message(buffer, message), c.want) << c.bytes.size();
        EXPECT_EQ(buffer.size(), c.left) << c.bytes.size();
    }
    std::vector<uint8_t> buffer = encode_message(77, {1, 2, 3});
    Message message;
    ASSERT_EQ(take_message(buffer, message), MessageTake::TAKEN);
    EXPECT_EQ(message.type, 77);
    EXPECT_EQ(message.payload, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DriveMessages, CarryTheRequestAndItsControlBlockBothWays) {
    uint8_t block[11] = {IOCTL_AUDIO_DISK_INFO, 0xAA, 0xBB};
    DeviceRequest sent = disc_info_request(block);
    int16_t drive = 0;
    DeviceRequest received;
    std::vector<uint8_t> control;
    // `control` is handed in as storage for the decoded block, so it stays in scope for as long as
    // `received` is used.
    ASSERT_TRUE(decode_drive_request(encode_drive_request(4, sent), drive, received, control));
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(received.bytes, sent.bytes);
    ASSERT_EQ(received.control_length, 11);
    EXPECT_EQ(std::vector<uint8_t>(received.control, received.control + 11), std::vector<uint8_t>(block, block + 11));

    // The server's answer comes back into the caller's own blocks.
    received.bytes[3] = 0x00;
    received.bytes[4] = 0x01;
    received.control[1] = 1;
    received.control[2] = 12;
    // `sent` still points at `block`, so decoding the reply into it changes `block` without a
    // further copy, which the last two checks rely on.
    ASSERT_TRUE(decode_drive_reply(encode_drive_reply(received), sent));
    EXPECT_EQ(sent.bytes[4], 0x01);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[2], 12);
}

TEST(DriveMessages, AReplyFillsNoMoreThanTheCallersBlockAndABadLengthIsRefused) {
    uint8_t long_block[11] = {IOCTL_AUDIO_DISK_INFO};
    DeviceRequest answer = disc_info_request(long_block);
    // The whole block becomes 0x55, a value the caller's block does not contain, so each byte that
    // was copied can be told from one left alone.
    for (uint8_t& b : long_block) b = 0x55;
    const std::vector<uint8_t> reply = encode_drive_reply(answer);

    uint8_t short_block[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    DeviceRequest caller;
    caller.control = short_block;
    // The reply carries 11 bytes but the caller has room for 3. Bytes 0 to 2 must become 0x55 and
    // bytes 3 to 7 keep their 1, even though the array itself is longer than the length declared.
    caller.control_length = 3;
    ASSERT_TRUE(decode_drive_reply(reply, caller));
    EXPECT_EQ(short_block[2], 0x55);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(short_block[i], 1) << i;

    // Lengths must match exactly in both directions: a reply one byte short is refused, and so is
    // a request with one byte too many.
    std::vector<uint8_t> cut = reply;
    cut.pop_back();
    EXPECT_FALSE(decode_drive_reply(cut, caller));
    std::vector<uint8_t> request = encode_drive_request(3, answer);
    request.push_back(0);
    int16_t drive;
    std::vector<uint8_t> control;
    EXPECT_FALSE(decode_drive_request(request, drive, caller, control));
}

// ---- Names and places -------------------------------------------------------------------------

TEST(DriveServerName, FollowsTheConfigurationAsResolved) {
    // Gives the name a server and its players each work out for themselves. They meet at one
    // socket only if both arrive at the same text, so what matters here is which settings count as
    // equal.
    auto name = [](const char* cdrom, const char* audio, const char* cwd) {
        return drive_config_name(drive_config_key(cdrom, audio, cwd));
    };
    const std::string base = name("/music/a.cue", "null", "/home/x");
    // The same drives, however they are written.
    EXPECT_EQ(name("a.cue", "null", "/music"), base);
    // Spaces around an entry and a trailing separator do not count, and an absolute path makes the
    // working folder irrelevant.
    EXPECT_EQ(name(" /music/a.cue ;", "null", "/elsewhere"), base);
    // "demo" is not a path, so the folder has no effect on it, and an unset audio setting counts
    // as "alsa".
    EXPECT_EQ(name("demo", nullptr, "/a"), name("demo", "alsa", "/b"));
    EXPECT_EQ(name("", "null", "/a"), name(";", "null", "/b"));
    // Other drives or another output: another server.
    const std::pair<const char*, const char*> others[] = {
        {"/music/b.cue", "null"},
        {"/music/a.cue", "alsa"},
        {"/music/a.cue;demo", "null"},
        {nullptr, "null"},
        {"", "null"},
    };
    for (const auto& [cdrom, audio] : others)
        EXPECT_NE(name(cdrom, audio, "/home/x"), base) << (cdrom ? cdrom : "<unset>") << " " << audio;
    // An unset list and an empty one are different configurations: the first stands for the drives
    // found on the machine, the second for none.
    EXPECT_NE(name(nullptr, "null", "/"), name("", "null", "/"));
    EXPECT_NE(name("a.cue", "null", "/one"), name("a.cue", "null", "/two"));
    // The name becomes part of file names in the runtime directory, so its form is fixed at 16
    // lower-case hexadecimal digits.
    EXPECT_EQ(base.size(), 16u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DriveServerName, ResolvesOnlyEntriesThatNameFiles) {
    // Entries are split at semicolons and trimmed. "demo", "empty" and the absolute path stay as
    // written, while "d.disc" and "sub/f" get the folder put in front.
    EXPECT_EQ(resolve_drive_list("demo; empty ;/dev/sr0;d.disc;sub/f", "/w"), "demo;empty;/dev/sr0;/w/d.disc;/w/sub/f");
    EXPECT_EQ(resolve_drive_list(nullptr, "/w").rfind("<unset>", 0), 0u);  // and the drives this machine has
    EXPECT_EQ(resolve_drive_list("", "/w"), "");
}

TEST(DriveServerName, IdleTimeComesFromTheEnvironment) {
    // Text that is not wholly a finite number of zero or more falls back to 60 seconds, which is
    // why "5s" does not pass as 5. Zero is a valid setting and is not replaced by the default.
    const std::pair<const char*, double> cases[] = {
        {nullptr, 60}, {"", 60}, {"1", 1}, {"0.25", 0.25}, {"0", 0}, {"-3", 60}, {"5s", 60}, {"soon", 60}, {"inf", 60},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(drive_idle_seconds(text), want) << (text ? text : "unset");
}

TEST(DriveRuntimeDirectory, IsPrivateOrRefused) {
    DriveFixtureDir dir;
    const std::string made = dir.path + "/tunedek";
    ASSERT_TRUE(make_private_directory(made));
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(make_private_directory(made));  // again: it is there and ours

    // A directory that exists with a wider mode is refused, not repaired. 0750 opens it to the
    // group and 0701 gives others a single bit, so one stray permission on either side is enough.
    ASSERT_EQ(::chmod(made.c_str(), 0750), 0);
    EXPECT_FALSE(make_private_directory(made));
    ASSERT_EQ(::chmod(made.c_str(), 0701), 0);
    EXPECT_FALSE(make_private_directory(made));

    // The link's target is itself a private directory of the same user, so the refusal can only be
    // due to the link.
    const std::string elsewhere = dir.path + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string link = dir.path + "/link";
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    EXPECT_FALSE(make_private_directory(link));
    // Only the last part of a path is created; its parent has to exist.
    EXPECT_FALSE(make_private_directory(dir.path + "/missing/deeper"));
}

TEST(DriveRuntimeDirectory, LivesInTheRuntimeDirectoryOrInTmp) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string keep = saved ? saved : "";
    DriveFixtureDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    EXPECT_EQ(drive_runtime_directory(), dir.path + "/tunedek");
    ::setenv("XDG_RUNTIME_DIR", (dir.path + "/gone").c_str(), 1);
    // A variable that names a folder which does not exist is treated like an unset one. The user's
    // number in the /tmp name keeps the users of one machine apart.
    EXPECT_EQ(drive_runtime_directory(), "/tmp/tunedek-" + std::to_string(::getuid()));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(drive_runtime_directory(), "/tmp/tunedek-" + std::to_string(::getuid()));
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

// ---- The shared page --------------------------------------------------------------------------

TEST(DrivePage, GivesBackWhatWasWrittenAndGivesUpOnAWriterThatDied) {
    // Elements of 64 bits give the page the alignment its header and states need, which a plain
    // byte vector would not promise. The extra element makes up for the division rounding down.
    std::vector<uint64_t> memory(drive_page_size(2) / 8 + 1);
    DrivePage page{reinterpret_cast<uint8_t*>(memory.data()), drive_page_size(2)};
    drive_page_format(page, 2, 3, 1234);
    ASSERT_TRUE(drive_page_valid(page));

    DriveState written;
    written.lead_out = 123456;
    written.transport = TRANSPORT_PAUSED;
    drive_set_problem(written, "a.cue:3: no FILE");
    // A slot is written only between begin and end. Readers use these marks to notice that a state
    // is being changed, so a write outside them could be read half done.
    drive_page_begin_write(page);
    drive_page_write_slot(page, 1, written);
    drive_page_end_write(page);

    DriveState read;
    ASSERT_TRUE(drive_page_read_slot(page, 1, read));
    EXPECT_EQ(read.lead_out, 123456);
    EXPECT_EQ(read.transport, TRANSPORT_PAUSED);
    EXPECT_EQ(drive_problem(read), "a.cue:3: no FILE");
    // The page was laid out with 2 slots, so 1 is the last valid index; 2 and -1 are refused
    // instead of reading beyond the slots.
    EXPECT_FALSE(drive_page_read_slot(page, 2, read));
    EXPECT_FALSE(drive_page_read_slot(page, -1, read));

    drive_page_begin_write(page);  // and never ends
    // The slot still holds good data, but while a write is open the reader cannot know that. It
    // gives up after a while rather than hang on a server that died in the middle.
    EXPECT_FALSE(drive_page_read_slot(page, 1, read));

    // A page laid out by another build is not read at all.
    drive_page_end_write(page);
    // The open write was ended just before, so the failed read below is due to the changed state
    // size alone.
    reinterpret_cast<DrivePageHeader*>(page.base)->state_size += 8;
    EXPECT_FALSE(drive_page_valid(page));
    EXPECT_FALSE(drive_page_read_slot(page, 1, read));
}

// ---- The server -------------------------------------------------------------------------------

TEST(DriveServer, AnswersARequestOverTheSocketAndSharesItsPage) {
    ServerRig rig;
    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    EXPECT_EQ(connection.welcome.version, DRIVE_PROTOCOL_VERSION);
    EXPECT_EQ(connection.welcome.state_size, sizeof(DriveState));
    EXPECT_EQ(connection.welcome.server_pid, rig.server.pid);
    ASSERT_GE(connection.page_fd, 0);

    uint8_t block[11] = {};
    DeviceRequest request = disc_info_request(block);
    ASSERT_TRUE(send_over(connection, request));
    EXPECT_EQ(request_status(request) & REQUEST_ERROR, 0);
    EXPECT_EQ(block[1], 1);   // lowest track
    EXPECT_EQ(block[2], 2);   // highest track
    EXPECT_EQ(block[5], 60);  // lead-out minute, Red Book
    // Connecting and being welcomed do not count as requests; only the disc information request
    // has been counted so far.
    EXPECT_EQ(rig.server.requests->load(), 1u);

    // The page handed over is the server's own, read-only, and shows its drive.
    void* base = ::mmap(nullptr, connection.welcome.page_size, PROT_READ, MAP_SHARED, connection.page_fd, 0);
    ASSERT_NE(base, MAP_FAILED);
    DrivePage page{static_cast<uint8_t*>(base), connection.welcome.page_size};
    DriveState state;
    ASSERT_TRUE(drive_page_read_slot(page, 0, state));
    // The page gives the lead-out in frames: 4500 are one minute at 75 to the second, so this is
    // the same minute 60 that block[5] reported.
    EXPECT_EQ(state.lead_out, 60 * 4500);
    EXPECT_EQ(state.transport, TRANSPORT_STOPPED);
    // Forty minutes of play cannot end before the page is read. The read follows the reply
    // directly and without a retry, so the server has to update the page before it answers.
    DeviceRequest play = play_request(0, 40 * 60 * 75);
    ASSERT_TRUE(send_over(connection, play));
    ASSERT_TRUE(drive_page_read_slot(page, 0, state));
    EXPECT_EQ(state.transport, TRANSPORT_PLAYING);
    ::munmap(base, connection.welcome.page_size);

    struct stat info {};
    ASSERT_EQ(::stat(rig.setup.address.state_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DriveServer, AnswersAMessageItDoesNotKnowAndStaysUsable) {
    ServerRig rig;
    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    Message answer;
    ASSERT_TRUE(connection.ask(90, {1, 2, 3}, answer));
    EXPECT_EQ(answer.type, MSG_UNSUPPORTED);
    // The refusal names the type it did not know, so a client can tell which of its messages was
    // meant.
    EXPECT_EQ(answer.payload, std::vector<uint8_t>{90});
    uint8_t block[11] = {};
    DeviceRequest request = disc_info_request(block);
    EXPECT_TRUE(send_over(connection, request));
    EXPECT_EQ(block[2], 2);
}

TEST(DriveServer, DropsAClientThatSpeaksGarbage) {
    ServerRig rig;
    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    // Nonzero bytes after the type make the header malformed. The start of the next message can no
    // longer be found after that, so the server ends the connection instead of answering, and
    // receiving fails.
    ASSERT_TRUE(send_bytes(connection.fd, {2, 9, 9, 9, 0, 0, 0, 0}));
    Message answer;
    EXPECT_FALSE(receive_message(connection.fd, connection.input, answer, 30));
    // Others are still served.
    RawConnection other;
    EXPECT_TRUE(other.open(rig.setup.address.socket_path));
}

TEST(DriveServer, ASecondServerFindsTheFirstAliveAndLeavesItAlone) {
    ServerRig rig;
    ASSERT_TRUE(rig.start());
    DriveServerPlace place;
    // The claim is made from the test process against the running child. It must come back without
    // a listening socket and without having touched the first server's files, which the connection
    // below confirms by the process id.
    EXPECT_EQ(claim_drive_server(rig.setup, place), DriveServerClaim::ALREADY_RUNNING);
    EXPECT_EQ(place.listen_fd, -1);
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    EXPECT_EQ(connection.welcome.server_pid, rig.server.pid);
}

TEST(DriveServer, ReplacesWhatADeadServerLeft) {
    ServerRig rig;
    // A socket nobody listens on, and a page of the dead server.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, rig.setup.address.socket_path.c_str());
    // bind() creates the socket file and close() does not remove it. What remains is a path that
    // exists but accepts no connection, just as after a server that was killed.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(dead);
    rig.dir.write("tunedek/0123456789abcdef.state", "old");
    ASSERT_TRUE(path_exists(rig.setup.address.socket_path));

    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    EXPECT_EQ(connection.welcome.server_pid, rig.server.pid);
    struct stat info {};
    ASSERT_EQ(::stat(rig.setup.address.state_path.c_str(), &info), 0);
    // The old file held 3 bytes. The size of a page with one slot shows that it was laid out anew
    // and not reused.
    EXPECT_EQ(static_cast<size_t>(info.st_size), drive_page_size(1));
}

TEST(DriveServer, LeavesAfterTheIdleTimeAndTakesItsFilesAlong) {
    ServerRig rig(drive_idle_seconds("1"));
    ASSERT_TRUE(rig.start());
    {
        // The connection closes at the end of this block, and only then can the idle time begin to
        // run.
        RawConnection connection;
        ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
        uint8_t block[11] = {};
        DeviceRequest request = disc_info_request(block);
        ASSERT_TRUE(send_over(connection, request));
    }
    EXPECT_TRUE(wait_drive_server_exit(rig.server, 60));
    EXPECT_FALSE(path_exists(rig.setup.address.socket_path));
    EXPECT_FALSE(path_exists(rig.setup.address.state_path));
}

TEST(DriveServer, StaysWhileAClientIsConnectedOrADrivePlays) {
    ServerRig rig(0.2);
    ASSERT_TRUE(rig.start());
    {
        RawConnection connection;
        ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
        // Connected: the idle time does not run.
        EXPECT_FALSE(wait_drive_server_exit(rig.server, 1));
        DeviceRequest play = play_request(0, 40 * 60 * 75);
        ASSERT_TRUE(send_over(connection, play));
    }
    // No client, but the disc plays on.
    EXPECT_FALSE(wait_drive_server_exit(rig.server, 1.5));
    {
        RawConnection connection;
        ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
        // Only the general layout of a play request is reused here; the command byte is replaced,
        // and start and count are zero.
        DeviceRequest stop = play_request(0, 0);
        stop.bytes[2] = CMD_STOP_AUDIO;
        ASSERT_TRUE(send_over(connection, stop));
        // Sent twice on purpose. In the CD-ROM driver interface the first stop of a playing drive
        // leaves it paused and able to resume, and the second gives up the saved position. After
        // that the drive is at rest and the server may leave.
        ASSERT_TRUE(send_over(connection, stop));
    }
    EXPECT_TRUE(wait_drive_server_exit(rig.server, 60));
}

TEST(DriveServer, LeavesWhenToldToStop) {
    ServerRig rig;
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // Has to be set before start(), because the child inherits the descriptor and its copy of the
    // setup at the fork. One byte in the pipe then ends the server although a client is connected.
    rig.setup.stop_fd = stop[0];
    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    EXPECT_TRUE(wait_drive_server_exit(rig.server, 60));
    EXPECT_FALSE(path_exists(rig.setup.address.socket_path));
    EXPECT_FALSE(path_exists(rig.setup.address.state_path));
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST(DriveServer, ThePageFollowsTheSoundWithNoRequest) {
    ServerRig rig;
    TempFolder audio_dir;
    write_ramp(audio_dir.file("rip.wav"), 0, 100);
    const std::string sheet =
        audio_dir.write("rip.cue", "FILE \"rip.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    SinkWakeup stop;
    // This server runs on a thread and not in a child, because the test must drive the same sink
    // the server plays through. It therefore claims its place itself and needs the wakeup to end
    // the thread.
    rig.setup.stop_fd = stop.fd();
    DriveServerPlace place;
    ASSERT_EQ(claim_drive_server(rig.setup, place), DriveServerClaim::CLAIMED);
    auto sink = std::make_shared<TestAudioSink>();
    DriveAudioSetup audio;
    audio.open_sink = [sink](size_t) -> std::shared_ptr<AudioSink> { return sink; };
    LocalDrives local({DriveEntry{DRIVE_CUE_SHEET, sheet}}, sink->clock(), audio);
    // Play begins before the thread exists, so no request is needed later and the page can only
    // follow the sound by the server's own doing.
    cd_play(local, 3, 0, 90);
    const DrivePage page = place.page;
    std::thread server([&] { serve_drives(local, local, place, rig.setup); });
    RawConnection client;
    ASSERT_TRUE(client.open(rig.setup.address.socket_path));
    // The sound moves on while nobody asks: the page shows each step of it.
    const std::pair<int64_t, double> steps[] = {{3 * 588, 3.0}, {2 * 588 + 294, 5.5}};
    for (const auto& [pairs, heard] : steps) {
        ASSERT_TRUE(sink->wait_idle());
        sink->play(pairs);
        ASSERT_TRUE(sink->wait_idle());
        DriveState shown;
        bool seen = false;
        // The server thread publishes in its own time, so the page is looked at repeatedly, with
        // pauses of a millisecond, for ten seconds or somewhat more.
        for (int look = 0; look < 10000 && !seen; ++look) {
            seen = drive_page_read_slot(page, 0, shown) && shown.frames_heard == heard;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(seen) << heard;
    }
    // A heard position that moves is not worth waking a player for; the end of the play is.
    pollfd wait{client.fd, POLLIN, 0};
    // Nothing may arrive within 100 ms, although the heard position has moved twice.
    EXPECT_EQ(::poll(&wait, 1, 100), 0);
    int told = 0;
    // Of the 90 frames 84.5 are left, so at 3 frames a step the play ends in the 29th. The first
    // 40 steps only glance at the socket; later ones wait 50 ms each to give the notice time to
    // arrive.
    for (int step = 0; step < 200 && told == 0; ++step) {
        ASSERT_TRUE(sink->wait_idle());
        sink->play(3 * 588);
        told = ::poll(&wait, 1, step < 40 ? 0 : 50);
    }
    ASSERT_EQ(told, 1);
    EXPECT_EQ(local.drive_snapshot(0).transport, TRANSPORT_STOPPED);
    Message notice;
    ASSERT_TRUE(receive_message(client.fd, client.input, notice, 5));
    EXPECT_EQ(notice.type, MSG_DRIVES_CHANGED);
    // The signal has to come before join(), which would otherwise wait for a thread that has no
    // reason to end. Both come before the drives and the page go out of scope.
    stop.signal();
    server.join();
}

TEST(DriveServerMain, ServesTheConfigurationItsPlayerNamesAndLeavesWhenIdle) {
    DriveFixtureDir dir;
    dir.write("long.disc", LONG_SILENT_DISC);
    ForkedDriveServer server;
    ASSERT_TRUE(fork_server_main(dir.path, "long.disc", server));
    {
        // The player's name for the same drives, from a folder of its own: the server made the
        // relative path absolute before it left its folder.
        const std::string name = drive_config_name(drive_config_key((dir.path + "/long.disc").c_str(), nullptr, "/"));
        SystemClock clock;
        // The address is followed by the number of drives, 1, and the number of the first, 3. The
        // client connects to the server already running, and the connection count below stays at 1
        // as long as that same server answers.
        DriveClient drives({drive_server_address(dir.path + "/tunedek", name), 1, 3}, nullptr, clock);
        EXPECT_EQ(cd_disc_ready(drives, 3), 1);
        EXPECT_EQ(drives.connections(), 1u);

        // Another server of the same configuration finds this one and leaves at once.
        ForkedDriveServer second;
        EXPECT_TRUE(fork_server_main(dir.path, "long.disc", second));
        // The second process can only leave this soon by yielding: its exit is awaited while the
        // first server still has a client and goes on serving.
        EXPECT_TRUE(wait_drive_server_exit(second, 60));
        end_drive_server(second);
        EXPECT_EQ(cd_disc_ready(drives, 3), 1);
        EXPECT_EQ(drives.connections(), 1u);
    }
    // TUNEDEK_DRIVE_IDLE gave it half a second once its last client left.
    EXPECT_TRUE(wait_drive_server_exit(server, 60));
    end_drive_server(server);
    // A set, because a directory is listed in no particular order. The socket and the page must be
    // gone from it.
    std::set<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(dir.path + "/tunedek"))
        left.insert(file.path().extension().string());
    // What the drives keep for the next server stays, as the mixer settings do.
    EXPECT_EQ(left, (std::set<std::string>{".lock", ".drives"}));
}

TEST(DriveServer, AnOpenTrayAndTheDrivesSettingsOutliveTheServer) {
    ServerRig rig(0.2);
    ASSERT_TRUE(rig.start());
    {
        SystemClock clock;
        DriveClient drives({rig.setup.address, 1, 3}, nullptr, clock);
        ASSERT_EQ(cd_disc_ready(drives, 3), 1);
        cd_set_volume(drives, 3, 111, 222, 0, 0);
        // Lock and unlock come before the eject so that the lock has been changed and changed
        // back. The kept file must then say unlocked, the last setting, and not merely that a lock
        // was once used.
        cd_door_control(drives, 3, DOOR_LOCK);
        cd_door_control(drives, 3, DOOR_UNLOCK);
        cd_door_control(drives, 3, DOOR_EJECT);
        ASSERT_EQ(cd_status_flags(drives, 3) & CD_STATUS_DOOR_OPEN, CD_STATUS_DOOR_OPEN);
    }
    // No client and no play: the server leaves, and the next one finds the drive as it was.
    ASSERT_TRUE(wait_drive_server_exit(rig.server, 60));
    // The exited server is ended formally before start() fills rig.server a second time.
    end_drive_server(rig.server);
    ASSERT_TRUE(rig.start());
    SystemClock clock;
    DriveClient drives({rig.setup.address, 1, 3}, nullptr, clock);
    EXPECT_EQ(cd_status_flags(drives, 3) & CD_STATUS_DOOR_OPEN, CD_STATUS_DOOR_OPEN);
    EXPECT_EQ(cd_disc_ready(drives, 3), 0);
    std::string bytes, problem;
    // Besides asking the new server, the test reads the kept file itself, so the volume and the
    // lock are checked as stored.
    ASSERT_TRUE(read_file_bytes(rig.setup.address.kept_path, STATE_FILE_LIMIT, bytes, problem)) << problem;
    const std::vector<KeptDrive> kept = parse_kept_drives(bytes);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].volume, (std::array<uint8_t, 4>{111, 222, 0, 0}));
    EXPECT_TRUE(kept[0].door_open);
    EXPECT_FALSE(kept[0].locked);
    // Closing the tray reads the same disc again.
    cd_door_control(drives, 3, DOOR_CLOSE);
    EXPECT_EQ(cd_disc_ready(drives, 3), 1);
}

// ---- The desktop's remote control -------------------------------------------------------------

namespace {
// What the server passed on to the player, waited for (bounded) while nothing has come.
std::vector<RemoteCommand> commands_sent_to(DriveClient& player) {
    std::vector<RemoteCommand> taken;
    for (int i = 0; i < 200 && taken.empty(); ++i) {
        taken = player.take_remote_commands();
        if (taken.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return taken;
}
}  // namespace

TEST(DriveServer, TheBusShowsTheDriveAndHandsItsCommandsToTheAttachedPlayerOrElseMovesTheDrive) {
    PrivateBus bus;
    ASSERT_TRUE(start_private_bus(bus));
    ServerRig rig;
    rig.setup.bus_address = bus.address;
    ASSERT_TRUE(rig.start());
    const std::string ask = "playerctl -p tunedek ";
    // Waiting for the first status also makes sure that the server has appeared on the bus before
    // anything is sent to it.
    ASSERT_TRUE(wait_on_bus(bus, ask + "status", "Stopped"));
    std::string last;
    {
        SystemClock clock;
        DriveClient player({rig.setup.address, 1, 3}, nullptr, clock);
        // The player's titles name the disc they were sent for.
        player.send_player_titles(PlayerTitles{3, 60 * 4500, 2, "The Trio / Standards", {"Moonglow", "Blue Moon"}});
        EXPECT_TRUE(wait_on_bus(bus, ask + "metadata --format '{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}'",
                                "Moonglow|Standards|The Trio", 10, &last))
            << last;
        // From here on the bus commands go to this player instead of to the drive.
        player.attach_player(3, true);
        on_bus(bus, ask + "next");
        std::vector<RemoteCommand> taken = commands_sent_to(player);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].action, REMOTE_NEXT);
        EXPECT_EQ(taken[0].drive, 3);
        // The player decides, so the drive itself has not moved.
        EXPECT_EQ(on_bus(bus, ask + "metadata --format '{{xesam:trackNumber}}'"), "1\n");
        // A command that comes while the player waits for an answer is kept for its pass.
        on_bus(bus, ask + "play-pause");
        // Half a second lets the command reach the player's connection first. The next request
        // then has to read past it to find its own reply, and must set it aside rather than drop
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(cd_disc_ready(player, 3), 1);
        taken = player.take_remote_commands();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].action, REMOTE_PLAY_PAUSE);

        // A player whose MPRIS setting is 0 takes the drives off the bus, and 1 brings them back.
        player.attach_player(3, false);
        // Listing the players shows whether the name is on the bus at all, so an empty list means
        // it has been given up. The connection itself stays open throughout.
        EXPECT_TRUE(wait_on_bus(bus, "playerctl -l", "", 10, &last)) << last;
        player.attach_player(3, true);
        EXPECT_TRUE(wait_on_bus(bus, "playerctl -l", "tunedek", 10, &last)) << last;
    }
    // With the player gone the server is a plain CD player, and the titles stay known.
    on_bus(bus, ask + "next");
    // The drive has moved to track 2 by itself, and the second title comes from the player that
    // has already disconnected.
    EXPECT_TRUE(wait_on_bus(bus, ask + "metadata --format '{{xesam:trackNumber}} {{xesam:title}}'", "2 Blue Moon", 10,
                            &last))
        << last;
    // Another program that reads the drives sees what the bus did as soon as the bus sees it.
    SystemClock clock;
    DriveClient watcher({rig.setup.address, 1, 3}, nullptr, clock);
    // Moving to the next track did not start a stopped drive, so the playing flag that appears
    // below comes from the play command alone.
    EXPECT_FALSE(cd_status_flags(watcher, 3) & CD_STATUS_PLAYING);
    on_bus(bus, ask + "play");
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = cd_status_flags(watcher, 3) & CD_STATUS_PLAYING;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(wait_on_bus(bus, ask + "status", "Playing", 10, &last)) << last;
    on_bus(bus, ask + "volume 0.5");
    // The value read back is 50/99 to six places and not the 0.5 that was set. This text depends
    // on how the volume is converted in each direction, so a change to that conversion changes it
    // too.
    EXPECT_TRUE(wait_on_bus(bus, ask + "volume", "0.505051", 10, &last)) << last;
}

TEST(DriveServer, WithoutASessionBusItServesAsBefore) {
    ServerRig rig;
    rig.setup.bus_address = "unix:path=/nonexistent/bus";
    // A bus that cannot be reached must not keep the server from starting; it only goes without
    // remote control.
    ASSERT_TRUE(rig.start());
    RawConnection connection;
    ASSERT_TRUE(connection.open(rig.setup.address.socket_path));
    DeviceRequest play = play_request(0, 0);
    ASSERT_TRUE(send_over(connection, play));
    EXPECT_EQ(request_status(play) & REQUEST_ERROR, 0);
}

TEST(DriveServer, APlayerTellsANewServerThatItIsThereAndWhatItsDiscIsCalled) {
    PrivateBus bus;
    ASSERT_TRUE(start_private_bus(bus));
    ServerRig rig;
    rig.setup.bus_address = bus.address;
    ASSERT_TRUE(rig.start());
    SystemClock clock;
    DriveClient player({rig.setup.address, 1, 3}, nullptr, clock);
    // There is no " / " in this text, so the whole of it is shown as the album.
    player.send_player_titles(PlayerTitles{3, 60 * 4500, 2, "Standards", {"Moonglow", "Blue Moon"}});
    player.attach_player(3, true);
    const std::string ask = "playerctl -p tunedek ";
    std::string last;
    ASSERT_TRUE(wait_on_bus(bus, ask + "metadata --format '{{xesam:title}}'", "Moonglow", 10, &last)) << last;

    // The server dies; the player's requests meet its successor, which learns it all again.
    end_drive_server(rig.server);
    ASSERT_TRUE(rig.start());
    // The client reconnects in the course of its requests, so it is made to ask until a second
    // connection is counted, for at least ten seconds. The result of each request is ignored,
    // because one that falls between the two servers may fail.
    for (int i = 0; i < 100 && player.connections() < 2; ++i) {
        cd_disc_ready(player, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(player.connections(), 2u);
    // The test has not sent the titles again. They can reach the new server only because the
    // client keeps them and repeats them when it reconnects.
    EXPECT_TRUE(wait_on_bus(bus, ask + "metadata --format '{{xesam:title}}|{{xesam:album}}'", "Moonglow|Standards", 10,
                            &last))
        << last;
    on_bus(bus, ask + "next");
    // The command arrives at the player, which shows that the attachment was repeated as well.
    // Otherwise the server would have moved the drive itself.
    const std::vector<RemoteCommand> taken = commands_sent_to(player);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].action, REMOTE_NEXT);
}
