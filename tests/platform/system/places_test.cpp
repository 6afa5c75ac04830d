/*
 * Checks how the library and settings folders are worked out from base directory values, and how a
 * folder is made on disk. The path rules take their values as arguments, so a table of cases
 * covers them without changing the environment. The folder-making test works in its own directory
 * under /tmp and removes it at the end.
 */
#include "platform/system/places.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(Places, FollowTheBaseDirectoriesWithTunedekWinningForTheLibrary) {
    struct Case {
        // Null and empty strings both count as not set, as the first two rows show.
        const char *tunedek, *xdg, *home;
        const char *library, *settings;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/tunedek/", "/home/ann/.config/tunedek/"},
        {"", "", "/home/ann/", "/home/ann/.local/share/tunedek/", "/home/ann/.config/tunedek/"},
        {nullptr, "/x/y", "/home/ann", "/x/y/tunedek/", "/x/y/tunedek/"},
        {nullptr, "/x/y/", "/home/ann", "/x/y/tunedek/", "/x/y/tunedek/"},
        // A relative base directory is not one: the home's default serves.
        {nullptr, "rel/dir", "/home/ann", "/home/ann/.local/share/tunedek/", "/home/ann/.config/tunedek/"},
        {"/music/cds", "/x/y", "/home/ann", "/music/cds/", "/x/y/tunedek/"},
        {".", nullptr, "/home/ann", "./", "/home/ann/.config/tunedek/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library_folder_from(c.tunedek, c.xdg, c.home), c.library) << c.library;
        EXPECT_EQ(settings_folder_from(c.xdg, c.home), c.settings) << c.settings;
    }
}

TEST(Places, WithoutHomeTheAccountsHomeServes) {
    const std::string folder = settings_folder_from(nullptr, nullptr);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    // The account's home varies by machine, so only the ending is compared: "/.config/tunedek/" is
    // 17 characters long.
    EXPECT_EQ(folder.substr(folder.size() - 17), "/.config/tunedek/");
}

TEST(Places, MakeFolderMakesTheMissingParentsPrivateAndRefusesAFileInTheWay) {
    char pattern[] = "/tmp/td-places-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::string deep = (dir / "a" / "b" / "tunedek").string() + "/";
    EXPECT_TRUE(make_folder(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // The mask keeps the permission bits only, which must be 0700 on a parent made along the way.
    EXPECT_EQ(std::filesystem::status(dir / "a").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(make_folder(deep));  // already there
    std::ofstream(dir / "file") << "x";
    // A plain file blocks both as a parent and as the target itself.
    EXPECT_FALSE(make_folder((dir / "file" / "tunedek").string()));
    EXPECT_FALSE(make_folder((dir / "file").string()));
    EXPECT_TRUE(make_folder(""));
    std::filesystem::remove_all(dir);
}
