#include "library/file_patterns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/system/trap_error.hpp"

namespace {
struct FolderTest : ::testing::Test {
    std::filesystem::path dir;
    std::string folder;
    void SetUp() override {
        char pattern[] = "/tmp/tunedek-patterns-XXXXXX";
        dir = ::mkdtemp(pattern);
        folder = dir.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void make(const std::string& name, const std::string& content = "x") {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) all.push_back(entry.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }
};
}  // namespace

TEST(NameMatches, StarAndQuestionMarkIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"CD*.CD", "CD123456.CD", true},      {"CD*.CD", "cd123456.cd", true},
        {"CD*.CD", "CD123456.CDX", false},    {"CD*.T??", "CD123456.T05", true},
        {"CD*.T??", "CD123456.T5", false},    {"CD*.*", "CD.x", true},
        {"CD123456.*", "CD123456.ALB", true}, {"CD123456.*", "CD1234567.ALB", false},
        {"CD*.ALB", "XCD1.ALB", false},       {"*", "", true},
        {"CD*.CD", "CD.CD.CD", true},
    };
    for (const Case& c : cases) EXPECT_EQ(name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FolderTest, RenameKeepsTheExtensionAndNeverReplacesAFile) {
    make("SONGS.CD", "title");
    make("songs.T01");
    make("SONGS.T02", "new");
    make("SONGSX.T03");
    make("CD218267.T02", "old lyrics");
    const FileOperationResult result = rename_stem(folder, "SONGS", "CD218267");
    EXPECT_EQ(result.done, 2);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], "CD218267.T02 is there already, so SONGS.T02 keeps its name.");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"CD218267.CD", "CD218267.T01", "CD218267.T02", "SONGS.T02", "SONGSX.T03"}));
    std::ifstream kept(dir / "CD218267.T02");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "old lyrics");
}

TEST_F(FolderTest, DeleteByPatternLeavesFoldersAndOtherDiscs) {
    make("CD218267.CD");
    make("CD218267.T00");
    make("cd218267.t07");
    make("CD218267.ALB");
    make("CD100000.T01");
    std::filesystem::create_directory(dir / "CD218267.T99");
    EXPECT_EQ(delete_matching(folder, "CD218267.T??").done, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"CD100000.T01", "CD218267.ALB", "CD218267.CD", "CD218267.T99"}));
    EXPECT_EQ(delete_matching(folder, "CD218267.*").done, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"CD100000.T01", "CD218267.T99"}));
}

TEST_F(FolderTest, AFolderThatIsGoneIsFileNotFound) {
    try {
        delete_matching(folder + "gone/", "CD*.*");
        FAIL();
    } catch (const TrapError& error) {
        EXPECT_EQ(error.number, ERR_FILE_NOT_FOUND);
    }
    std::vector<std::string> found;
    std::string problem;
    EXPECT_FALSE(list_matching(folder + "gone/", "*", found, problem));
    EXPECT_NE(problem.find("gone"), std::string::npos);
}

TEST_F(FolderTest, CopyReplacesTheTargetWholeAndAMissingSourceIsFileNotFound) {
    make("typed.txt", "la la\r\n");
    make("CD218267.T01", "older");
    copy_file(folder + "typed.txt", folder + "CD218267.T01");
    std::ifstream copied(dir / "CD218267.T01", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "la la\r\n");
    try {
        copy_file(folder + "missing.txt", folder + "CD218267.T01");
        FAIL();
    } catch (const TrapError& error) {
        EXPECT_EQ(error.number, ERR_FILE_NOT_FOUND);
    }
}

TEST(CheckPlainName, RefusesNamesThatLeadOutOfTheLibrary) {
    for (const char* bad : {"", ".", "..", "../SONGS", "a/b", "/etc/x"})
        EXPECT_THROW(check_plain_name(bad), TrapError) << bad;
    EXPECT_NO_THROW(check_plain_name("SONGS"));
    EXPECT_NO_THROW(check_plain_name("Frère"));
}
