#include "platform/drives/paranoia_source.hpp"

#include <gtest/gtest.h>

#include "support/audio_fixtures.hpp"

namespace {
constexpr int BASE = 500;

// The left channel of the first pair and the right channel of the last pair of a sector.
std::pair<int, int> ends_of(const std::vector<int16_t>& sector) { return {sector[0], sector[SAMPLES_PER_FRAME - 1]}; }
}  // namespace

TEST(ParanoiaSource, ReadsTheImagesSectorsInOrderAndAfterASeek) {
    TempFolder dir;
    dir.write("disc.bin", raw_ramp(BASE, 150));
    const std::string cue = dir.write(
        "disc.cue",
        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    auto source = make_paranoia_source(cue, true);
    ASSERT_TRUE(source->open());
    std::vector<int16_t> sector(SAMPLES_PER_FRAME);
    for (const int32_t frame : {0, 1, 2, 100, 101, 74, 75, 149}) {
        ASSERT_TRUE(source->read(frame, sector.data())) << frame;
        EXPECT_EQ(ends_of(sector), std::make_pair(BASE + frame, static_cast<int>(ramp_right(587)))) << frame;
        EXPECT_EQ(sector[1], ramp_right(0)) << frame;
    }
    source->close();
    EXPECT_FALSE(source->read(0, sector.data()));  // closed: silence
    EXPECT_EQ(sector[0], 0);
    ASSERT_TRUE(source->open());  // and opened again
    ASSERT_TRUE(source->read(3, sector.data()));
    EXPECT_EQ(sector[0], BASE + 3);
}
