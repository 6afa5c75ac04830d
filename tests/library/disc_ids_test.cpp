#include "library/disc_ids.hpp"

#include <gtest/gtest.h>

#include <strings.h>

#include "core/disc_record.hpp"
#include "library/disc_identity.hpp"
#include "support/audio_fixtures.hpp"
#include "support/test_rig.hpp"

// Expected values are worked out from the algorithms' definitions, not by libdiscid:
// freedb: n = sum of the digit sums of each track's start in whole seconds (Red Book / 75),
//   t = lead-out seconds - track 1 seconds, ID = (n mod 255) << 24 | t << 8 | track count.
//   Spec example (150, 15150, 30150; lead-out 45150): seconds 2, 202, 402 give n = 2 + 4 + 6 = 12,
//   t = 602 - 2 = 600 = 0x258, so 0c025803.
// MusicBrainz: SHA-1 of "%02X" first track, "%02X" last track, then "%08X" of the lead-out and
//   of tracks 1..99 (0 for missing ones), in base64 with "+/=" written as "._-".
TEST(DiscIds, MatchTheAlgorithmsOnHandMadeAndRealWorldTables) {
    const struct {
        const char* what;
        TocLayout layout;
        const char* freedb;
        const char* musicbrainz;
    } cases[] = {
        {"three tracks of 200 s", {{150, 15150, 30150}, {false, false, false}, 45150}, "0c025803",
         "MXsnrcgOkbb2H34IbwspNVMJMwA-"},
        {"one track", {{150}, {false}, 15150}, "0200c801", "7V9VbL0ETnT9G9qMYcT2pyge1Q0-"},
        {"an image with INDEX 00 gaps", {{150, 1050, 2400}, {false, false, false}, 3150}, "0c002803",
         "yz6PQbJu2Rf466BEZSMg0vH8DRM-"},
        // A mixed-mode disc: the data track comes first and counts for both IDs.
        {"a data track first", {{150, 3300}, {true, false}, 4300}, "0a003702", "hZIBgq493ourxsn65CIM6jizUCI-"},
        // An Enhanced CD: freedb counts the data track to the real lead-out; MusicBrainz ends the
        // audio session 11400 frames before the data track.
        {"a data track last", {{150, 20000, 40000, 60000}, {false, false, false, true}, 80000}, "23042804",
         "1OAscGDacvNs2V0utbgApW3m.SU-"},
        // The MusicBrainz documentation's own example table.
        {"eleven tracks",
         {{150, 44942, 61305, 72755, 96360, 130485, 147315, 164275, 190702, 205412, 220437},
          std::vector<bool>(11, false),
          242457},
         "b40c9e0b", "lSOVc5h6IXSuzcamJS1Gp4_tRuA-"},
        {"no tracks", {{}, {}, 0}, "", ""},
        {"starts out of order", {{150, 100}, {false, false}, 4000}, "", ""},
        {"lead-out before the last track", {{150, 5000}, {false, false}, 4000}, "", ""},
    };
    for (const auto& c : cases) {
        const DiscIds ids = disc_ids_of(c.layout);
        EXPECT_EQ(ids.freedb, c.freedb) << c.what;
        EXPECT_EQ(ids.musicbrainz, c.musicbrainz) << c.what;
    }
}

TEST(DiscIds, ComeFromTheDrivesTableAndTheDiscLength) {
    // The twelve-track fixture disc: starts 00:02:00 ... 43:21:21, lead-out 48:32:17 (Red Book),
    // which the drive's table holds counted from the end of the pregap.
    const int32_t starts[] = {150, 18783, 34887, 49720, 69000, 85580, 102040, 117988, 135000, 156344, 176260, 195096};
    DiscToc toc;
    for (int32_t start : starts) {
        TocEntry entry;
        entry.start = start - 150;
        toc.entries.push_back(entry);
    }
    toc.entries[12].control = 0x40;  // the last track holds data
    const TocLayout layout = toc_layout(toc, 218267);
    EXPECT_EQ(layout.starts.front(), 150);
    EXPECT_EQ(layout.starts.back(), 195096);
    EXPECT_EQ(layout.lead_out, 218417);
    EXPECT_EQ(layout.data, (std::vector<bool>{false, false, false, false, false, false, false, false, false, false,
                                              false, true}));
    EXPECT_EQ(cddb_toc_words(TocLayout{{150, 15150, 30150}, {}, 45150}), "3 150 15150 30150 602");

    toc.entries[12].control = 0;
    DiscRecord disc;
    disc.disc_length = 218267;
    compute_disc_ids(disc, toc);
    EXPECT_EQ(disc.freedb_id, "7c0b5e0c");
    EXPECT_EQ(disc.musicbrainz_id, "Eaq6hK2pfyjLR8hEPK76r795c2g-");
}

TEST(DiscIds, EqualTheDiscIdARipperWroteInTheSheet) {
    TestRig rig{"{dir}/rip.cue"};
    write_ramp((rig.dir / "01.wav").string(), 0, 1000);
    write_ramp((rig.dir / "02.wav").string(), 0, 600);
    write_ramp((rig.dir / "03.wav").string(), 0, 400);
    // As EAC writes a rip with the gaps appended to the previous track.
    rig.write_file(
        "rip.cue",
        "REM GENRE Rock\r\nREM DATE 2001\r\nREM DISCID 0D001A03\r\nREM COMMENT \"ExactAudioCopy v1.6\"\r\n"
        "PERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\n"
        "FILE \"01.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
        "    INDEX 00 00:12:00\r\nFILE \"02.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n  TRACK 03 AUDIO\r\n"
        "    INDEX 00 00:07:00\r\nFILE \"03.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n");
    rig.start();
    // Through the drive's table, as the player identifies the disc.
    const std::string written = rig.app->dev.drives.disc_titles(rig.app->player.drive).sheet_disc_id;
    EXPECT_EQ(written, "0D001A03");
    EXPECT_EQ(::strcasecmp(rig.app->disc.freedb_id.c_str(), written.c_str()), 0) << rig.app->disc.freedb_id;
    EXPECT_EQ(rig.app->disc.musicbrainz_id, "TNF9OT1ZjkoAITiCKDglDCht8Z0-");
}
