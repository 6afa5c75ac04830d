// Rips as people have them, played by the real program: a two-disc set of Apple Lossless files
// in one folder is a changer, one disc per disc number, each with its own tracks and titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/tmux_harness.hpp"
#include "support/encoder_fixtures.hpp"

TEST(RipsEndToEnd, ATwoDiscSetInOneFolderChangesDiscAtEachCloseOfTheTray) {
    if (!have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg here";
    TmuxHarness t;
    const std::string set = t.work_dir + "/set";
    std::filesystem::create_directories(set);
    // Disc 1: three tracks of 2 s; disc 2: two tracks of 4 s.
    const struct {
        int disc, track, seconds;
    } files[] = {{1, 1, 2}, {1, 2, 2}, {1, 3, 2}, {2, 1, 4}, {2, 2, 4}};
    for (const auto& f : files) {
        const std::string n = std::to_string(f.disc) + "-0" + std::to_string(f.track);
        ASSERT_TRUE(run_encoder({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "sine=f=" + std::to_string(300 + 100 * f.track) + ":d=" + std::to_string(f.seconds),
                                 "-ac", "2", "-ar", "44100", "-c:a", "alac", "-metadata",
                                 "title=Disc " + std::to_string(f.disc) + " Song " + std::to_string(f.track),
                                 "-metadata", "track=" + std::to_string(f.track), "-metadata",
                                 "disc=" + std::to_string(f.disc) + "/2", "-metadata", "album=Set", "-metadata",
                                 "artist=Band", set + "/" + n + " Song.m4a"}))
            << n;
    }
    t.env["TUNEDEK_CDROM"] = set;
    t.start();
    ASSERT_TRUE(t.wait_row(2, "TRACK: Disc 1 Song 1")) << t.capture();
    EXPECT_TRUE(t.wait_for("Disc(00:06)")) << t.capture();
    EXPECT_NE(t.row(5).find("1    2    3"), std::string::npos) << t.capture();
    const std::string track_number = t.cells(22, 7, 13);
    t.send_keys("x", true);  // open the tray
    ASSERT_TRUE(t.wait_cells_change(22, 7, 13, track_number)) << t.capture();
    t.send_keys("x", true);  // and close it: the next disc
    ASSERT_TRUE(t.wait_row(2, "TRACK: Disc 2 Song 1")) << t.capture();
    EXPECT_TRUE(t.wait_for("Disc(00:08)")) << t.capture();
    EXPECT_EQ(t.row(5).find("3"), std::string::npos) << t.capture();
    t.send_keys("Enter");
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
}

TEST(RipsEndToEnd, ASheetNamingTheWavThatBecameWavPackPlays) {
    if (!have_program("ffmpeg") || !have_program("wavpack")) GTEST_SKIP() << "no ffmpeg or wavpack here";
    TmuxHarness t;
    const std::string wav = t.work_dir + "/Album.wav";
    ASSERT_TRUE(run_encoder({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=500:d=9", "-ac", "2",
                             "-ar", "44100", wav}));
    ASSERT_TRUE(run_encoder({"wavpack", "-q", "-y", wav, "-o", t.work_dir + "/Album.wv"}));
    std::filesystem::remove(wav);
    // As a ripper on DOS leaves it: CR LF, the WAV's name, a data track it did not read, Ctrl-Z.
    t.env["TUNEDEK_CDROM"] = t.write_file(
        "Album.cue", "PERFORMER \"Band\"\r\nTITLE \"Packed\"\r\nFILE \"Album.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                     "    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n"
                     "    INDEX 01 00:04:00\r\nFILE \"Album.iso\" BINARY\r\n  TRACK 03 MODE1/xxxx\r\n\x1a");
    t.start();
    ASSERT_TRUE(t.wait_row(1, "DISC: Band / Packed")) << t.capture();
    EXPECT_TRUE(t.wait_row(2, "TRACK: First")) << t.capture();
    EXPECT_TRUE(t.wait_for("Disc(00:09)")) << t.capture();
    EXPECT_NE(t.row(5).find("1    2"), std::string::npos) << t.capture();
    t.send_keys("Enter");
    EXPECT_TRUE(t.wait_for("PLAYING")) << t.capture();
}
