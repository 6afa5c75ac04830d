#include "library/disc_identity.hpp"

#include <gtest/gtest.h>

#include "cdrom/disc.hpp"
#include "core/disc_record.hpp"
#include "support/test_rig.hpp"

namespace {
DiscToc toc_of(std::initializer_list<int32_t> starts) {
    DiscToc toc;
    for (int32_t s : starts) {
        TocEntry e;
        e.start = s;
        toc.entries.push_back(e);
    }
    return toc;
}
CdPosition length_of(int32_t frames) {
    CdPosition p;
    frames_to_msf(frames, p.disc_len_min, p.disc_len_sec, p.disc_len_frame);
    return p;
}
}  // namespace

TEST(ComputeIdnum, ThreeTracksOf200Seconds) {
    DiscRecord disc;
    compute_idnum(disc, toc_of({0, 15000, 30000}), length_of(45000));
    EXPECT_EQ(disc.idnum, "045000");
    EXPECT_EQ(disc.disc_length, 45000);
    EXPECT_EQ(disc.xmcd_id_text, "B2 257 3");
}

TEST(ComputeIdnum, TrackLengthsRoundAt38Frames) {
    // The middle field is the sum of rounded track lengths minus one, in hexadecimal.
    const std::pair<int32_t, std::string> cases[] = {{213 * 75 + 37, "D4"}, {213 * 75 + 38, "D5"}, {200 * 75, "C7"}};
    for (const auto& [frames, total_minus_one] : cases) {
        DiscRecord disc;
        compute_idnum(disc, toc_of({0}), length_of(frames));
        EXPECT_EQ(disc.xmcd_id_text.substr(disc.xmcd_id_text.find(' ') + 1), total_minus_one + " 1") << frames;
    }
}

TEST(TrackExtension, IsTheLastTwoDigitsOfTrackPlusHundred) {
    const std::pair<int, std::string> cases[] = {{1, ".T01"}, {12, ".T12"}, {0, ".T00"}, {100, ".T00"}};
    for (const auto& [track, want] : cases) EXPECT_EQ(track_extension(static_cast<int16_t>(track)), want) << track;
}

// The IDNUM names every library file a user has: no change elsewhere may move it for any disc,
// hidden audio before track 1 included.
TEST(ComputeIdnum, TheFixtureDiscsKeepTheirNumbers) {
    const struct {
        const char* what;
        std::string disc;  // a .disc fixture, or "demo"
        std::string idnum, xmcd;
    } cases[] = {
        {"twelve tracks", TWELVE_TRACK_DISC, "218267", "BE B5E C"},
        {"hidden audio before track 1", "03:24:00\n06:24:00\n09:24:00\nleadout 14:07:00\n", "048225", "D7 1B8 3"},
        {"three tracks of 200 seconds", "00:02:00\n03:22:00\n06:42:00\nleadout 10:02:00\n", "045000", "B2 257 3"},
        {"the demo disc", "demo", "019052", "26 FD 5"},
    };
    for (const auto& c : cases) {
        TestRig rig(c.disc == "demo" ? "demo" : "{dir}/x.disc");
        if (c.disc != "demo") rig.write_file("x.disc", c.disc);
        rig.start();
        rig.pass();
        EXPECT_EQ(rig.app->disc.idnum, c.idnum) << c.what;
        EXPECT_EQ(rig.app->disc.xmcd_id_text, c.xmcd) << c.what;
    }
}

TEST(TrackLengthText, IsWhereTheTrackEndsLessItsStartTheLastEndingAtTheLeadOut) {
    // Hidden audio before track 1: the last track still ends at the lead-out.
    TestRig rig("{dir}/x.disc");
    rig.write_file("x.disc", "03:24:00\n06:24:00\n09:24:30\nleadout 14:07:00\n");
    rig.start();
    const std::pair<int16_t, std::string> cases[] = {{1, "03:00"}, {2, "03:00"}, {3, "04:42"}, {0, "00:00"}, {4, "00:00"}};
    for (const auto& [track, want] : cases) EXPECT_EQ(track_length_text(*rig.app, track), want) << track;
}
