// The player on a physical drive, end to end: a BIN/CUE image read through libcdio's image
// driver in the drive's place ("cdio:"), and drives that cannot be used.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/tmux_harness.hpp"

namespace {
// Three audio tracks of four seconds and a data track of two: 1050 frames, so IDNUM 001050.
std::string image_bin() {
    std::string bytes;
    for (int frame = 0; frame < 1050; ++frame) {
        for (int i = 0; i < 588; ++i) {
            const auto sample = static_cast<uint16_t>((i % 100) * 200 - 10000);
            for (int channel = 0; channel < 2; ++channel) {
                bytes += static_cast<char>(sample & 0xFF);
                bytes += static_cast<char>(sample >> 8);
            }
        }
    }
    return bytes;
}

const char* const IMAGE_CUE =
    "FILE \"disc.bin\" BINARY\n"
    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
    "  TRACK 03 AUDIO\n    INDEX 01 00:08:00\n"
    "  TRACK 04 MODE1/2352\n    INDEX 01 00:12:00\n";

void start_on_image(TmuxHarness& t) {
    t.write_file("disc.bin", image_bin());
    t.env["TUNEDEK_CDROM"] = "cdio:" + t.write_file("disc.cue", IMAGE_CUE);
    t.write_file("library/CD001050.CD", "Image Songs\r\nFirst\r\nSecond\r\nThird\r\nData\r\n\r\n");
    t.start();
    ASSERT_TRUE(t.wait_for("Image Songs")) << t.capture();
    // The track's title comes with the main loop's first pass, which takes keys as the player means them.
    ASSERT_TRUE(t.wait_row(2, "First")) << t.capture();
}
}  // namespace

TEST(PhysicalEndToEnd, ADiscInTheDriveIsIdentifiedPlayedEjectedAndReadAgain) {
    TmuxHarness t;
    start_on_image(t);
    EXPECT_TRUE(t.wait_for("Disc(00:14)")) << t.capture();
    t.send_keys("p", true);
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    // The position runs with the sound read from the disc, into the next track.
    EXPECT_TRUE(t.wait_gone("  0% of 00:04")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "Second")) << t.capture();
    // Out: the play stops and a large "No" stands for the track; in again: the disc is read
    // from the drive, and the track comes back.
    const std::string playing_track = t.cells(22, 7, 13);
    t.send_keys("x", true);
    ASSERT_TRUE(t.wait_for("OPEN")) << t.capture();
    ASSERT_TRUE(t.wait_cells_change(22, 7, 13, playing_track)) << t.capture();
    const std::string no_disc = t.cells(22, 7, 13);
    t.send_keys("x", true);
    EXPECT_TRUE(t.wait_cells_change(22, 7, 13, no_disc)) << t.capture();
    t.send_keys("p", true);
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
}

TEST(PhysicalEndToEnd, PlayEndsWithTheMusicAndNeverSoundsTheDataTrack) {
    TmuxHarness t;
    start_on_image(t);
    t.send_keys("03", true);
    ASSERT_TRUE(t.wait_row(2, "Third")) << t.capture();
    ASSERT_TRUE(t.wait_for("PLAYING")) << t.capture();
    EXPECT_TRUE(t.wait_for("STOPPED", 20)) << t.capture();
    // The head rests where the data track begins: none of it was played.
    EXPECT_TRUE(t.wait_for("Track(  0% of 00:02)")) << t.capture();
}

TEST(PhysicalEndToEnd, ADriveThatCannotBeUsedSaysWhyWhereTheTitleWouldBe) {
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/tunedek-no-such-drive", "/dev/tunedek-no-such-drive: no such drive"},
        {"analog:/dev/null", "/dev/null: not a CD-ROM drive"},
    };
    for (const auto& [entry, problem] : cases) {
        TmuxHarness t;
        t.env["TUNEDEK_CDROM"] = entry;
        t.start();
        EXPECT_TRUE(t.wait_row(1, problem)) << entry << "\n" << t.capture();
        t.send_keys("p", true);  // nothing to play, and nothing breaks
        EXPECT_TRUE(t.wait_row(1, problem)) << entry << "\n" << t.capture();
    }
}
