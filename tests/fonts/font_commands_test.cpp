#include "fonts/font_commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
struct FontCommandsTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "font_commands_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config" / "sub");
        std::ofstream(dir / "elsewhere.fnt") << "1,1,,\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

TEST_F(FontCommandsTest, OnlyTheFolderItselfHoldsTheUsersOwnFonts) {
    fs::create_symlink(dir / "elsewhere.fnt", dir / "config" / "linked.fnt");
    const std::string config = (dir / "config").string();
    const std::pair<fs::path, bool> cases[] = {
        {dir / "config" / "tunedek.fnt", true},
        {dir / "config" / "linked.fnt", true},  // the user put the link there
        {dir / "config" / "sub" / ".." / "tunedek.fnt", true},
        {dir / "config" / "sub" / "tunedek.fnt", false},
        {dir / "elsewhere.fnt", false},
        {dir / "configx" / "tunedek.fnt", false},
    };
    for (const auto& [path, own] : cases) EXPECT_EQ(file_in_folder(path.string(), config), own) << path;
    EXPECT_FALSE(file_in_folder((dir / "config" / "tunedek.fnt").string(), ""));
}

TEST_F(FontCommandsTest, AnAllowedCommandIsRememberedForItsFileAndItsTextOnly) {
    const std::string list = (dir / "new" / "allowed").string(), font = (dir / "elsewhere.fnt").string();
    EXPECT_FALSE(font_command_remembered(list, font, "setfont a.psf"));
    remember_font_command(list, font, "setfont a.psf");
    EXPECT_TRUE(font_command_remembered(list, font, "setfont a.psf"));
    EXPECT_TRUE(font_command_remembered(list, (dir / "config" / ".." / "elsewhere.fnt").string(), "setfont a.psf"));
    EXPECT_FALSE(font_command_remembered(list, font, "setfont a.psf; rm x"));
    EXPECT_FALSE(font_command_remembered(list, font, "setfont a.ps"));
    EXPECT_FALSE(font_command_remembered(list, (dir / "config" / "elsewhere.fnt").string(), "setfont a.psf"));
    // A command that would split the list's lines is never written into it.
    remember_font_command(list, font, "setfont\ta.psf");
    EXPECT_FALSE(font_command_remembered(list, font, "setfont\ta.psf"));
    // A list that is no file allows nothing.
    EXPECT_FALSE(font_command_remembered(dir.string(), font, "setfont a.psf"));
}
