#include "utils/mixer_screen.hpp"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.hpp"
#include "platform/sound/sb16_mixer.hpp"
#include "player/start_up.hpp"
#include "support/sound_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
constexpr int UP = 72, DOWN = 80, LEFT = 75, RIGHT = 77;
constexpr char FULL = static_cast<char>(219), SHADE = static_cast<char>(177);

struct MixerTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    RecordingPortBus ports{&rig.sound};
    std::unique_ptr<App> app;
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.start();
        // The same player on a bus that records what the mixer screen sends.
        app = std::make_unique<App>(
            Devices{*rig.drives, rig.display, rig.input, rig.joystick, rig.clock, rig.commands, ports});
        attach_player_hooks(*app);
        screen_init(app->screen, 25);
        app->player.sb_base = 0x220;
        app->messages = rig.app->messages;
        mixer_screen(*app, MIXER_INIT);
    }
    static std::string bar(int level) {
        return " [" + std::string(static_cast<size_t>(3 * level), FULL) +
               std::string(static_cast<size_t>(45 - 3 * level), SHADE) + "]";
    }
    std::string cells(int row, int column, int length) {
        std::string out;
        for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(app->screen, row, c).code());
        return out;
    }
    uint8_t attr(int row, int column) { return screen_cell(app->screen, row, column).attr; }
    uint8_t reg(uint8_t index) { return sb16_mixer_read(rig.sound.card().mixer(), index); }
    std::vector<PortAccess> data_writes() {
        std::vector<PortAccess> out;
        for (const PortAccess& a : ports.log)
            if (a.kind == 'o') out.push_back(a);
        return out;
    }
};
}  // namespace

TEST_F(MixerTest, InitDrawsNothing) {
    EXPECT_EQ(screen_row_codes(app->screen, 4), std::string(80, ' '));
    EXPECT_TRUE(ports.log.empty());
}

TEST_F(MixerTest, DrawsTheSevenScalesFromTheCard) {
    mixer_screen(*app, MIXER_DRAW);
    EXPECT_EQ(cells(4, 27, 28), "SoundBlaster Pro / 16* Mixer");
    EXPECT_EQ(attr(4, 27), 15);
    EXPECT_EQ(cells(20, 15, 50), "Use UP/DOWN to select Scale, LEFT/RIGHT to adjust.");
    EXPECT_EQ(attr(20, 19), 14);  // "UP" in yellow
    // The card's reset levels: master, CD 15; wave, MIDI 12; line 0; treble and bass 8.
    const std::pair<const char*, int> scales[] = {{"Main    ", 15}, {"Line    ", 0}, {"CD      ", 15},
                                                  {"Wave    ", 12}, {"MIDI    ", 12}, {"Treble *", 8},
                                                  {"Bass   *", 8}};
    for (int i = 1; i <= 7; ++i) {
        const int row = 2 * i + 4;
        EXPECT_EQ(cells(row, 12, 8), scales[i - 1].first) << i;
        EXPECT_EQ(attr(row, 12), 15);
        EXPECT_EQ(cells(row, 20, 48), bar(scales[i - 1].second)) << i;
        EXPECT_EQ(attr(row, 22), i == 1 ? 14 : 7) << i;
    }
    EXPECT_EQ(app->mixer.level, 15);
}

TEST_F(MixerTest, UpAndDownSelectWithinTheSevenScales) {
    mixer_screen(*app, UP);
    EXPECT_EQ(app->mixer.selected, 1);
    mixer_screen(*app, DOWN);
    EXPECT_EQ(app->mixer.selected, 2);
    EXPECT_EQ(attr(8, 22), 14);
    EXPECT_EQ(attr(6, 22), 7);
    EXPECT_EQ(app->mixer.level, 0);
    for (int k = 0; k < 8; ++k) mixer_screen(*app, DOWN);
    EXPECT_EQ(app->mixer.selected, 7);
    mixer_screen(*app, UP);
    EXPECT_EQ(app->mixer.selected, 6);
}

TEST_F(MixerTest, RightAtFifteenStaysAndStillWrites) {
    mixer_screen(*app, MIXER_DRAW);
    ports.log.clear();
    mixer_screen(*app, RIGHT);
    const std::vector<PortAccess> want = {{'o', 0x224, 0x22}, {'o', 0x225, 0xFF}, {'o', 0x224, 0x22}};
    EXPECT_EQ(data_writes(), want) << describe(ports.log);
    EXPECT_EQ(app->mixer.level, 15);
    mixer_screen(*app, LEFT);
    EXPECT_EQ(reg(0x22), 0xEE);
    EXPECT_EQ(cells(6, 20, 48), bar(14));
}

TEST_F(MixerTest, LeftAtZeroStaysAtZero) {
    mixer_screen(*app, DOWN);  // line, at 0
    mixer_screen(*app, LEFT);
    EXPECT_EQ(reg(0x2E), 0x00);
    EXPECT_EQ(app->mixer.level, 0);
    mixer_screen(*app, RIGHT);
    EXPECT_EQ(reg(0x2E), 0x11);
    EXPECT_EQ(cells(8, 20, 48), bar(1));
}

TEST_F(MixerTest, ToneScalesWriteBothRegistersOfThePair) {
    for (int k = 0; k < 5; ++k) mixer_screen(*app, DOWN);  // treble, at 8
    ports.log.clear();
    mixer_screen(*app, RIGHT);
    const std::vector<PortAccess> want = {
        {'o', 0x224, 0x44}, {'o', 0x225, 0x90}, {'o', 0x224, 0x45}, {'o', 0x225, 0x90}, {'o', 0x224, 0x44}};
    EXPECT_EQ(data_writes(), want) << describe(ports.log);
    EXPECT_EQ(reg(0x44), 0x90);
    EXPECT_EQ(reg(0x45), 0x90);
    EXPECT_EQ(cells(16, 20, 48), bar(9));
}

TEST_F(MixerTest, AStereoLevelShowsItsLeftAndTheFirstStepSetsBothAlike) {
    rig.sound.card().mixer_write(0x22, 0x5A);  // another program's doing
    mixer_screen(*app, MIXER_DRAW);
    EXPECT_EQ(cells(6, 20, 48), bar(5));
    mixer_screen(*app, RIGHT);
    EXPECT_EQ(reg(0x22), 0x66);
}

TEST_F(MixerTest, TheCardAtTheBasePortIsTheOneShown) {
    LocalSoundBlaster moved(rig.clock, 0x240);
    moved.card().mixer_write(0x04, 0x33);
    App other(Devices{*rig.drives, rig.display, rig.input, rig.joystick, rig.clock, rig.commands, moved});
    screen_init(other.screen, 25);
    other.player.sb_base = 0x240;
    mixer_screen(other, MIXER_DRAW);
    EXPECT_EQ(screen_row_codes(other.screen, 12).substr(19, 48), bar(3));
}

TEST_F(MixerTest, OtherEventsDoNothing) {
    mixer_screen(*app, MIXER_DRAW);
    ports.log.clear();
    const std::string before = screen_row_codes(app->screen, 6);
    for (int event : {static_cast<int>(MIXER_CLICK), 71, 79, 59, 1000}) mixer_screen(*app, event);
    EXPECT_TRUE(ports.log.empty()) << describe(ports.log);
    EXPECT_EQ(screen_row_codes(app->screen, 6), before);
    EXPECT_EQ(app->mixer.selected, 1);
}

TEST_F(MixerTest, WithNoCardTheEmptyPortsReadAsFullLevels) {
    App bare(Devices{*rig.drives, rig.display, rig.input, rig.joystick, rig.clock, rig.commands});
    screen_init(bare.screen, 25);
    mixer_screen(bare, MIXER_DRAW);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(screen_row_codes(bare.screen, 2 * i + 4).substr(19, 48), bar(15)) << i;
}
