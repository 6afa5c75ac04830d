#include "platform/drives/remote_command.hpp"

#include <gtest/gtest.h>

TEST(RemoteCommand, GoesOverTheSocketAndBack) {
    const RemoteCommand cases[] = {{REMOTE_SEEK, 3, 337499}, {REMOTE_VOLUME, 25, 50}, {REMOTE_PREVIOUS, 4, -1}};
    for (const RemoteCommand& sent : cases) {
        RemoteCommand got;
        ASSERT_TRUE(decode_remote_command(encode_remote_command(sent), got));
        EXPECT_EQ(got.action, sent.action);
        EXPECT_EQ(got.drive, sent.drive);
        EXPECT_EQ(got.value, sent.value);
    }
}

TEST(RemoteCommand, ThePlayersModesGoOverInTwoBytesAndNothingElseIsTaken) {
    for (uint8_t loop = 0; loop < PLAYER_LOOPS; ++loop)
        for (const bool shuffle : {false, true}) {
            uint8_t got_loop = 9;
            bool got_shuffle = !shuffle;
            ASSERT_TRUE(decode_player_modes(encode_player_modes(loop, shuffle), got_loop, got_shuffle));
            EXPECT_EQ(got_loop, loop);
            EXPECT_EQ(got_shuffle, shuffle);
        }
    const std::vector<uint8_t> refused[] = {{}, {0}, {PLAYER_LOOPS, 0}, {0, 2}, {1, 0, 0}};
    for (const auto& bytes : refused) {
        uint8_t loop = 0;
        bool shuffle = false;
        EXPECT_FALSE(decode_player_modes(bytes, loop, shuffle)) << bytes.size();
    }
}

TEST(RemoteCommand, RefusesWhatIsNotOne) {
    RemoteCommand got;
    std::vector<uint8_t> bytes = encode_remote_command({REMOTE_PLAY, 3, 0});
    bytes[0] = 0;
    EXPECT_FALSE(decode_remote_command(bytes, got));
    bytes[0] = REMOTE_ACTIONS;
    EXPECT_FALSE(decode_remote_command(bytes, got));
    bytes[0] = REMOTE_PLAY;
    bytes.pop_back();
    EXPECT_FALSE(decode_remote_command(bytes, got));
}
