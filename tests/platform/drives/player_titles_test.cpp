#include "platform/drives/player_titles.hpp"

#include <gtest/gtest.h>

#include "platform/drives/virtual_drive.hpp"

TEST(PlayerTitles, GoOverTheSocketAndBackCutToTheirLimits) {
    PlayerTitles sent{4, 337499, 12, "The Trio / Standards", {"Moonglow", "", std::string(3000, 'x')}};
    PlayerTitles got;
    ASSERT_TRUE(decode_player_titles(encode_player_titles(sent), got));
    EXPECT_EQ(got.drive, 4);
    EXPECT_EQ(got.lead_out, 337499);
    EXPECT_EQ(got.highest_track, 12);
    EXPECT_EQ(got.disc, sent.disc);
    ASSERT_EQ(got.tracks.size(), 3u);
    EXPECT_EQ(got.tracks[1], "");
    EXPECT_EQ(got.tracks[2], std::string(PLAYER_TITLE_LIMIT, 'x'));

    std::vector<uint8_t> bytes = encode_player_titles(sent);
    for (size_t cut : {size_t{0}, size_t{7}, bytes.size() - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(decode_player_titles(part, got)) << cut;
    }
    bytes.push_back(0);
    EXPECT_FALSE(decode_player_titles(bytes, got));
}

TEST(PlayerTitles, BelongToTheDiscTheyWereSentFor) {
    DriveState drive;
    const int32_t starts[] = {150, 22500, 45000};
    drive_insert_disc(drive, starts, 3, 67500);
    PlayerTitles titles{3, 67500, 3, "", {}};
    EXPECT_TRUE(titles_fit(titles, drive));
    titles.lead_out = 67501;
    EXPECT_FALSE(titles_fit(titles, drive));
    titles.lead_out = 67500;
    drive.door_open = true;
    EXPECT_FALSE(titles_fit(titles, drive));
}

TEST(PlayerTitles, SplitThePerformerAsTheLibraryJoinsIt) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"The Trio / Standards", "The Trio", "Standards"},
        {"Standards", "", "Standards"},
        {"AC/DC / Back in Black", "AC/DC", "Back in Black"},
        {"", "", ""}};
    for (const auto& [text, performer, title] : cases) {
        std::string p, t;
        split_performer(text, p, t);
        EXPECT_EQ(p, performer) << text;
        EXPECT_EQ(t, title) << text;
    }
}
