#include "platform/drives/cd_text.hpp"

#include <gtest/gtest.h>

#include "support/audio_fixtures.hpp"
#include "support/tag_fixtures.hpp"

TEST(CdText, IsReadThroughLibcdioFromAnImageThatCarriesIt) {
    TempFolder dir;
    dir.write("disc.bin", raw_ramp(0, 900));
    const std::string cue = dir.write(
        "disc.cue",
        "PERFORMER \"Text Band\"\nTITLE \"Text Album\"\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    TITLE \"Text One\"\n    PERFORMER \"Text Band\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Text Two\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:06:00\n");
    const TitleSource text = image_cd_text(cue);
    EXPECT_EQ(text.disc.title, "Text Album");
    EXPECT_EQ(text.disc.performer, "Text Band");
    EXPECT_EQ(titles_of(text), (std::vector<std::string>{"Text Band|Text One", "Guest|Text Two"}));
    EXPECT_FALSE(titles_present(image_cd_text(dir.write("plain.cue", "FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"))));
    EXPECT_FALSE(titles_present(image_cd_text(dir.file("missing.cue"))));
    EXPECT_FALSE(titles_present(cd_text_titles(nullptr)));
}
