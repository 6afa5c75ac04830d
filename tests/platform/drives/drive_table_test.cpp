#include "platform/drives/drive_table.hpp"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> paths(const std::vector<DriveEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.path);
    return out;
}
}  // namespace

TEST(DriveList, UnsetGivesTheDrivesFoundOrTheDemoDisc) {
    const auto none = default_drive_list({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].kind, DRIVE_DEMO);
    const auto two = default_drive_list({"/dev/sr0", "/dev/sr1"});
    EXPECT_EQ(paths(two), (std::vector<std::string>{"/dev/sr0", "/dev/sr1"}));
    EXPECT_EQ(two[1].kind, DRIVE_DEVICE);
    EXPECT_FALSE(parse_drive_list(nullptr).empty());  // whatever this machine has
}

TEST(DriveList, SetButEmptyGivesNoDrive) {
    for (const char* value : {"", "   ", ";", " ; ;; "}) EXPECT_TRUE(parse_drive_list(value).empty()) << value;
}

TEST(DriveList, EntriesAreSplitAndTrimmed) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a;b", {"a", "b"}},
        {"demo ; empty", {"demo", "empty"}},
        {";;x.disc;; ", {"x.disc"}},
        {" /music/My Album ;\t/dev/sr0", {"/music/My Album", "/dev/sr0"}},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(paths(parse_drive_list(value)), want) << value;
}

TEST(DriveList, TheKindFollowsFromTheEntry) {
    const std::pair<const char*, DriveKind> cases[] = {
        {"demo", DRIVE_DEMO},
        {"empty", DRIVE_EMPTY},
        {"/dev/sr0", DRIVE_DEVICE},
        {"silent.disc", DRIVE_DISC_FILE},
        {"Album.CUE", DRIVE_CUE_SHEET},
        {"/music/album", DRIVE_FOLDER},
        {"./demo", DRIVE_FOLDER},
        {"Demo", DRIVE_FOLDER},
        {".disc", DRIVE_FOLDER},
        {"analog:/dev/sr0", DRIVE_ANALOG},
        {"cdio:/t/disc.cue", DRIVE_CDIO_IMAGE},
    };
    for (const auto& [entry, kind] : cases) EXPECT_EQ(drive_kind_of(entry), kind) << entry;
    const auto entries = parse_drive_list("demo ; empty");
    EXPECT_EQ(entries[0].kind, DRIVE_DEMO);
    EXPECT_EQ(entries[1].kind, DRIVE_EMPTY);
}
