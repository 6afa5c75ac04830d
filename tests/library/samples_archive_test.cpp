#include "library/samples_archive.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/system/trap_error.hpp"

namespace {
// A zip file made by hand, entries stored as they are, so a test can write what no zip tool
// would: names leading out of the folder, links, a name twice, an archive cut short.
struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t mode = 0100644;  // the Unix mode in the external attributes
};

uint32_t crc32_of(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string zip_bytes(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const auto offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32_of(e.data), size = static_cast<uint32_t>(e.data.size());
        const auto name_length = static_cast<uint32_t>(e.name.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);
        put32(out, crc), put32(out, size), put32(out, size), put16(out, name_length), put16(out, 0);
        out += e.name + e.data;
        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20), put16(central, 20), put16(central, 0), put16(central, 0);
        put16(central, 0), put16(central, 0x21);
        put32(central, crc), put32(central, size), put32(central, size);
        put16(central, name_length), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
        put32(central, e.mode << 16), put32(central, offset);
        central += e.name;
    }
    const auto central_offset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size())), put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size())), put32(out, central_offset), put16(out, 0);
    return out;
}

struct ArchiveTest : ::testing::Test {
    std::filesystem::path dir;
    std::string library, archive;
    void SetUp() override {
        char pattern[] = "/tmp/tunedek-zip-XXXXXX";
        dir = ::mkdtemp(pattern);
        std::filesystem::create_directory(dir / "library");
        library = (dir / "library").string() + "/";
        archive = (dir / "samples.zip").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Everything under the test's folder, as paths relative to it.
    std::vector<std::string> everything() {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            all.push_back(std::filesystem::relative(entry.path(), dir).string());
        std::sort(all.begin(), all.end());
        return all;
    }
    int16_t failure(const std::function<void()>& step, std::string& detail) {
        try {
            step();
        } catch (const TrapError& error) {
            detail = error.what();
            return error.number;
        }
        return 0;
    }
};
}  // namespace

TEST_F(ArchiveTest, TheDiscsFilesGoInAndComeBackByteForByte) {
    write(library + "CD218267.CD", "Evening\r\nDusk\r\n");
    write(library + "CD218267.T01", "; TITLE: Dusk\r\n\xE2\x99\xAA la\r\n");
    write(library + "CD100000.CD", "another disc\r\n");
    EXPECT_EQ(add_to_archive(archive, library, "CD218267.*").done, 2);
    write(library + "CD218267.CD", "changed since");
    std::filesystem::remove(library + "CD218267.T01");
    const ArchiveResult result = extract_from_archive(archive, library, "CD218267.*");
    EXPECT_EQ(result.done, 2);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(read(library + "CD218267.CD"), "Evening\r\nDusk\r\n");
    EXPECT_EQ(read(library + "CD218267.T01"), "; TITLE: Dusk\r\n\xE2\x99\xAA la\r\n");
    // Adding again replaces the entries rather than doubling them.
    EXPECT_EQ(add_to_archive(archive, library, "CD218267.*").done, 2);
    EXPECT_EQ(extract_from_archive(archive, library, "CD218267.*").done, 2);
}

TEST_F(ArchiveTest, EntriesThatWouldLandOutsideTheFolderAreRefusedAndNamed) {
    write(archive, zip_bytes({{"../CD218267.CD", "escaped"},
                              {"/tmp/CD218267.T01", "absolute"},
                              {"sub/../../CD218267.T02", "climbing"},
                              {"CD218267.T03", "/etc/passwd", 0120777},
                              {"sub/CD218267.T04", "in a folder"},
                              {"CD218267.T05", "fine"}}));
    const ArchiveResult result = extract_from_archive(archive, library, "CD218267.*");
    EXPECT_EQ(result.done, 1);
    EXPECT_EQ(result.problems, (std::vector<std::string>{
                                   "../CD218267.CD: would land outside the folder, not extracted.",
                                   "/tmp/CD218267.T01: would land outside the folder, not extracted.",
                                   "sub/../../CD218267.T02: would land outside the folder, not extracted.",
                                   "CD218267.T03: a symbolic link, not extracted.",
                                   "sub/CD218267.T04: names a folder, not extracted.",
                               }));
    EXPECT_EQ(everything(), (std::vector<std::string>{"library", "library/CD218267.T05", "samples.zip"}));
    EXPECT_FALSE(std::filesystem::exists("/tmp/CD218267.T01"));
}

TEST_F(ArchiveTest, ANameTwiceIsTakenNeitherTime) {
    // The library finds its files ignoring case, so these two are one name.
    write(archive, zip_bytes({{"CD218267.CD", "first"}, {"CD218267.T01", "lyrics"}, {"cd218267.cd", "second"}}));
    const ArchiveResult result = extract_from_archive(archive, library, "CD218267.*");
    EXPECT_EQ(result.problems, std::vector<std::string>{"CD218267.CD: in the archive more than once, not extracted."});
    EXPECT_EQ(everything(), (std::vector<std::string>{"library", "library/CD218267.T01", "samples.zip"}));
    // The very same name twice: the archive itself is inconsistent, and nothing is taken.
    write(archive, zip_bytes({{"CD218267.CD", "first"}, {"CD218267.T02", "lyrics"}, {"CD218267.CD", "second"}}));
    std::string detail;
    EXPECT_EQ(failure([&] { extract_from_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END);
    EXPECT_EQ(detail, archive + ": holds one name twice; nothing was extracted");
    EXPECT_EQ(everything(), (std::vector<std::string>{"library", "library/CD218267.T01", "samples.zip"}));
}

TEST_F(ArchiveTest, ACutShortOrForeignArchiveWritesNothing) {
    const std::string whole = zip_bytes({{"CD218267.CD", "Evening\r\n"}, {"CD218267.T01", "words\r\n"}});
    const std::pair<std::string, std::string> cases[] = {
        {whole.substr(0, whole.size() - 30), "cut short"},
        {"PK\x03\x04 not really a zip at all", "not a zip"},
        {"", "empty"},
    };
    for (const auto& [bytes, what] : cases) {
        write(archive, bytes);
        std::string detail;
        EXPECT_EQ(failure([&] { extract_from_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END)
            << what;
        EXPECT_NE(detail.find("nothing was extracted"), std::string::npos) << what << ": " << detail;
        EXPECT_EQ(everything(), (std::vector<std::string>{"library", "samples.zip"})) << what;
    }
    // A damaged entry: its CRC does not match. Read before anything is written, so the good
    // entry before it is not written either.
    std::string damaged = whole;
    damaged[damaged.find("words")] = 'W';
    write(archive, damaged);
    std::string detail;
    EXPECT_EQ(failure([&] { extract_from_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END);
    EXPECT_EQ(everything(), (std::vector<std::string>{"library", "samples.zip"}));
}

TEST_F(ArchiveTest, NoArchiveIsFileNotFoundAndAPipeInItsPlaceIsNotWaitedOn) {
    std::string detail;
    EXPECT_EQ(failure([&] { extract_from_archive(archive, library, "CD218267.*"); }, detail), ERR_FILE_NOT_FOUND);
    ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
    EXPECT_EQ(failure([&] { extract_from_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END);
    EXPECT_EQ(detail, archive + ": a named pipe, not a file");
    write(library + "CD218267.CD", "x");
    EXPECT_EQ(failure([&] { add_to_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END);
}

TEST_F(ArchiveTest, AddingToAForeignFileLeavesItAsItWas) {
    write(archive, "my own notes, not a zip");
    write(library + "CD218267.CD", "Evening\r\n");
    std::string detail;
    EXPECT_EQ(failure([&] { add_to_archive(archive, library, "CD218267.*"); }, detail), ERR_INPUT_PAST_END);
    EXPECT_EQ(read(archive), "my own notes, not a zip");
    EXPECT_EQ(add_to_archive(archive, library, "CD999999.*").done, 0);  // nothing of that disc: no archive touched
}
