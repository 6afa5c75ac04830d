#include "platform/drives/cue_sheet.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/audio_fixtures.hpp"
#include "support/disc_identity_fixtures.hpp"

namespace {

enum FixtureKind { WAV, FLAC, MP3, BIN, DATA_2048, JUNK };

struct FixtureFile {
    const char* name;
    FixtureKind kind;
    int32_t frames;
    int32_t extra_samples = 0;
};

void make_fixture(const TempFolder& dir, const FixtureFile& f) {
    switch (f.kind) {
        case WAV:
            write_ramp(dir.file(f.name), 0, f.frames, f.extra_samples);
            break;
        case FLAC:
            write_ramp(dir.file(f.name), 0, f.frames, f.extra_samples, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
            break;
        case MP3:
            write_ramp(dir.file(f.name), 0, f.frames, f.extra_samples, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
            break;
        case BIN:
            dir.write(f.name, raw_ramp(0, f.frames) + std::string(f.extra_samples * 4, '\0'));
            break;
        case DATA_2048:
            dir.write(f.name, std::string(static_cast<size_t>(f.frames) * 2048, '\x55'));
            break;

        case JUNK:
            dir.write(f.name, std::string(3000, '\x7f'));
            break;
    }
}

struct TocCase {
    const char* what;
    std::vector<FixtureFile> files;
    std::string sheet;
    std::vector<int32_t> starts;         // Red Book INDEX 01 of each track
    std::vector<int32_t> pregap_starts;  // Red Book INDEX 00 (or PREGAP) of each track
    int32_t lead_out;
};

const std::vector<TocCase>& toc_cases() {
    static const std::vector<TocCase> cases = {
        {"one file per track, lengths rounded up to whole frames",
         {{"01.wav", WAV, 1000}, {"02.wav", WAV, 500, 100}, {"03.flac", FLAC, 300}},
         "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"03.flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
         {150, 1150, 1651},
         {150, 1150, 1651},
         1951},
        {"one BIN image with INDEX 00 gaps",
         {{"image.bin", BIN, 3000}},
         "FILE \"image.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n    INDEX 01 00:12:00\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:30:00\n",
         {150, 1050, 2400},
         {150, 900, 2400},
         3150},
        {"one WAV image, a partial last frame and INDEX 02",
         {{"disc.wav", WAV, 2000, 1}},
         "FILE \"disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  INDEX 02 00:05:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:20:00\n",
         {150, 1650},
         {150, 1650},
         2151},
        {"gaps appended to the previous track's file",
         {{"01.wav", WAV, 1000}, {"02.wav", WAV, 600}, {"03.wav", WAV, 400}},
         "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:12:00\n"
         "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 00 00:07:00\n"
         "FILE \"03.wav\" WAVE\n    INDEX 01 00:00:00\n",
         {150, 1150, 1750},
         {150, 1050, 1675},
         2150},
        {"PREGAP and POSTGAP are silence outside the files",
         {{"a.wav", WAV, 1000}, {"b.wav", WAV, 500}},
         "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    POSTGAP 00:01:00\n"
         "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n",
         {150, 1375},
         {150, 1225},
         1875},
        {"a data track first, then audio after a PREGAP",
         {{"mixed.bin", BIN, 4000}},
         "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:40:00\n",
         {150, 3300},
         {150, 3150},
         4300},
        {"a 2048-byte data track in its own file last",
         {{"audio.bin", BIN, 2000}, {"data.iso", DATA_2048, 1000}},
         "FILE \"audio.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE \"data.iso\" BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n",
         {150, 2150},
         {150, 2150},
         3150},
        {"lower-case keywords, unquoted names, a name in another case",
         {{"track one.wav", WAV, 1000}, {"track2.wav", WAV, 400}},
         "file track one.wav wave\n  track 01 audio\n    index 01 00:00:00\n"
         "file Track2.WAV Wave\n  track 02 audio\n    index 01 00:00:00\n",
         {150, 1150},
         {150, 1150},
         1550},
        {"byte-order mark and CR LF",
         {{"a.wav", WAV, 700}},
         "\xEF\xBB\xBFREM GENRE Pop\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
         "  TRACK 02 AUDIO\r\n    INDEX 01 00:04:00\r\n",
         {150, 450},
         {150, 450},
         850},
        {"a hidden track in track 1's pregap",
         {{"htoa.wav", WAV, 3000}},
         "FILE \"htoa.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:20:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:30:00\n",
         {1650, 2400},
         {150, 2400},
         3150},
        {"an image and a file of its own mixed",
         {{"part1.bin", BIN, 1000}, {"part2.wav", WAV, 200}},
         "FILE \"part1.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n"
         "FILE \"part2.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:01:00\n",
         {150, 525, 1225},
         {150, 525, 1150},
         1350},
        {"a track declared before its file",
         {{"a.wav", WAV, 1000}, {"b.wav", WAV, 300}},
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nFILE \"b.wav\" WAVE\nINDEX 01 "
         "00:00:00\n",
         {150, 1150},
         {150, 1150},
         1450},
        {"minutes above 99",
         {{"a.wav", WAV, 100}},
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nPREGAP 100:00:00\nINDEX 01 00:00:00\n",
         {450150},
         {150},
         450250},
        {"hidden track one as a PREGAP before track 1",
         {{"01.wav", WAV, 1000}, {"02.wav", WAV, 500}},
         "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    PREGAP 03:22:00\n    INDEX 01 00:00:00\n"
         "FILE \"02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         {15300, 16300},
         {150, 16300},
         16800},
        {"a placeholder data track first whose length nothing says",
         {{"02.wav", WAV, 500}},
         "FILE \"<Filename>.iso\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         {150, 150},
         {150, 150},
         650},
        {"a placeholder data track first, its length from the next track's INDEX 00",
         {{"02.wav", WAV, 500}},
         "FILE \"<Filename>.iso\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 00 01:00:00\nFILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n",
         {150, 4650},
         {150, 4650},
         5150},
        {"a trailing data track with only INDEX 00 is left off",
         {{"disc.wav", WAV, 2000}},
         "FILE \"disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:10:00\n"
         " TRACK 03 MODE1/2352\n  INDEX 00 00:20:00\n",
         {150, 900},
         {150, 900},
         1650},
        {"a trailing data track with only INDEX 00 past the end of the audio",
         {{"disc.wav", WAV, 2000}},
         "FILE \"disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2352\n  INDEX 00 00:30:00\n",
         {150},
         {150},
         2150},
        {"a trailing data track whose file the rip left out",
         {{"disc.wav", WAV, 2000}},
         "FILE \"disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE \"Data.bin\" BINARY\n TRACK 02 MODE1/2352\n  INDEX 01 00:00:00\n",
         {150},
         {150},
         2150},
        {"a 2048-byte data file that ends with the next track's pregap, recorded as data",
         {{"data.iso", DATA_2048, 1225}, {"02.wav", WAV, 500}},
         "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:13:25\n"
         "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n",
         {150, 1375},
         {150, 1150},
         1875},
        {"one MP3 for the whole disc",
         {{"album.mp3", MP3, 600}},
         "FILE \"album.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n",
         {150, 450},
         {150, 450},
         750},
        {"one MP3 per track",
         {{"01.mp3", MP3, 300}, {"02.mp3", MP3, 200, 1}},
         "FILE \"01.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"02.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         {150, 450},
         {150, 450},
         651},
        {"a BIN the sheet names with Windows backslashes",
         {{"disc.bin", BIN, 500, 1}},
         "FILE \"C:\\rips\\disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         {150},
         {150},
         651},
    };
    return cases;
}

std::vector<int32_t> starts_of(const DiscImage& image) {
    std::vector<int32_t> starts;
    for (const auto& t : image.tracks) starts.push_back(t.start);
    return starts;
}

std::vector<int32_t> pregap_starts_of(const DiscImage& image) {
    std::vector<int32_t> starts;
    for (const auto& t : image.tracks) starts.push_back(t.pregap_start);
    return starts;
}

DiscImage parse_case(const TempFolder& dir, const TocCase& c) {
    for (const auto& f : c.files) make_fixture(dir, f);
    try {
        return parse_cue_sheet(dir.write("disc.cue", c.sheet));
    } catch (const CueError& e) {
        ADD_FAILURE() << c.what << ": " << e.what();
        return DiscImage{};
    }
}

}  // namespace

TEST(ParseCueSheet, GivesTheOriginalDiscsTableOfContents) {
    for (const auto& c : toc_cases()) {
        TempFolder dir;
        const DiscImage image = parse_case(dir, c);
        EXPECT_EQ(starts_of(image), c.starts) << c.what;
        EXPECT_EQ(pregap_starts_of(image), c.pregap_starts) << c.what;
        EXPECT_EQ(image.lead_out, c.lead_out) << c.what;
        for (size_t t = 0; t < image.tracks.size(); ++t) EXPECT_EQ(image.tracks[t].number, int(t) + 1) << c.what;
    }
}

TEST(ParseCueSheet, SegmentsCoverTheDiscWithoutGapsOrOverlaps) {
    for (const auto& c : toc_cases()) {
        TempFolder dir;
        const DiscImage image = parse_case(dir, c);
        ASSERT_FALSE(image.segments.empty()) << c.what;
        int32_t next = 0;
        for (const auto& s : image.segments) {
            EXPECT_EQ(s.first_frame, next) << c.what;
            EXPECT_GT(s.frame_count, 0) << c.what;
            next = s.first_frame + s.frame_count;
        }
        EXPECT_EQ(next, image.lead_out) << c.what;
    }
}

TEST(ParseCueSheet, GapsAndDataTracksAreSilenceAndAudioPointsIntoItsFile) {
    struct Want {
        int32_t first, count;
        SegmentSource source;
        std::string file;
        int32_t file_frame;
        int64_t file_byte;
    };
    const std::pair<const char*, std::vector<Want>> cases[] = {
        {"PREGAP and POSTGAP are silence outside the files",
         {{0, 150, SEGMENT_SILENCE, "", 0, 0},
          {150, 1000, SEGMENT_FILE, "a.wav", 0, 0},
          {1150, 225, SEGMENT_SILENCE, "", 0, 0},
          {1375, 500, SEGMENT_FILE, "b.wav", 0, 0}}},
        {"a data track first, then audio after a PREGAP",
         {{0, 3300, SEGMENT_SILENCE, "", 0, 0}, {3300, 1000, SEGMENT_FILE, "mixed.bin", 3000, 3000 * 2352}}},
        {"gaps appended to the previous track's file",
         {{0, 150, SEGMENT_SILENCE, "", 0, 0},
          {150, 1000, SEGMENT_FILE, "01.wav", 0, 0},
          {1150, 600, SEGMENT_FILE, "02.wav", 0, 0},
          {1750, 400, SEGMENT_FILE, "03.wav", 0, 0}}},
    };
    for (const auto& [what, want] : cases) {
        const auto& all = toc_cases();
        const std::string name = what;
        const auto c = std::find_if(all.begin(), all.end(), [&](const TocCase& t) { return t.what == name; });
        ASSERT_NE(c, all.end()) << what;
        TempFolder dir;
        const DiscImage image = parse_case(dir, *c);
        ASSERT_EQ(image.segments.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            const Segment& s = image.segments[i];
            EXPECT_EQ(s.first_frame, want[i].first) << what << " " << i;
            EXPECT_EQ(s.frame_count, want[i].count) << what << " " << i;
            EXPECT_EQ(s.source, want[i].source) << what << " " << i;
            if (s.source != SEGMENT_FILE) continue;
            EXPECT_EQ(s.path, dir.file(want[i].file)) << what << " " << i;
            EXPECT_EQ(s.file_frame, want[i].file_frame) << what << " " << i;
            EXPECT_EQ(s.file_byte, want[i].file_byte) << what << " " << i;
        }
    }
}

TEST(ParseCueSheet, DataSectorsOf2048BytesMoveTheAudioThatFollowsInTheSameFile) {
    TempFolder dir;
    dir.write("cd.bin", std::string(1000 * 2048, '\x55') + raw_ramp(0, 500));
    const DiscImage image = parse_cue_sheet(dir.write(
        "cd.cue", "FILE cd.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:25\n"));
    EXPECT_EQ(starts_of(image), (std::vector<int32_t>{150, 1150}));
    EXPECT_EQ(image.lead_out, 1650);
    const Segment* audio = segment_at(image, 1150);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->source, SEGMENT_FILE);
    EXPECT_EQ(audio->file_byte, 1000 * 2048);
    EXPECT_EQ(segment_at(image, 1149)->source, SEGMENT_SILENCE);
}

TEST(ParseCueSheet, KeepsTheDiscAndTrackInformation) {
    TempFolder dir;
    write_ramp(dir.file("a.wav"), 0, 300);
    write_ramp(dir.file("b.wav"), 0, 300);
    const std::string sheet =
        "REM GENRE \"Art Rock\"\n"
        "REM DATE 1999\n"
        "REM DISCID 0A0B0C0D\n"
        "REM COMMENT \"ExactAudioCopy v1.6\"\n"
        "CATALOG 0724384260958\n"
        "PERFORMER \"The Band\"\n"
        "TITLE \"Caf\xE9 Songs\"\n"  // written in Windows-1252
        "SONGWRITER Someone Else\n"
        "CDTEXTFILE \"disc.cdt\"\n"
        "FILE \"a.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n"
        "    TITLE \"First\"\n"
        "    PERFORMER \"Singer\"\n"
        "    SONGWRITER \"Writer\"\n"
        "    COMPOSER \"Composer\"\n"
        "    ARRANGER \"Arranger\"\n"
        "    MESSAGE \"hello\"\n"
        "    ISRC USRC17607839\n"
        "    FLAGS DCP PRE\n"
        "    REM REPLAYGAIN_TRACK_GAIN -7.2 dB\n"
        "    INDEX 01 00:00:00\n"
        "FILE \"b.wav\" WAVE\n"
        "  TRACK 02 MODE1/2352\n"
        "    flags dcp 4ch\n"
        "    INDEX 01 00:00:00\n"
        "    UPC_EAN 123\n    DISC_ID x\n    SIZE_INFO 1\n    TOC_INFO1 1\n    TOC_INFO2 2\n";
    const DiscImage image = parse_cue_sheet(dir.write("disc.cue", sheet));
    EXPECT_EQ(image.title, "Caf\xC3\xA9 Songs");
    EXPECT_EQ(image.performer, "The Band");
    EXPECT_EQ(image.songwriter, "Someone Else");
    EXPECT_EQ(image.catalog, "0724384260958");
    const std::vector<std::pair<std::string, std::string>> remarks = {
        {"GENRE", "Art Rock"}, {"DATE", "1999"}, {"DISCID", "0A0B0C0D"}, {"COMMENT", "ExactAudioCopy v1.6"}};
    EXPECT_EQ(image.remarks, remarks);
    ASSERT_EQ(image.tracks.size(), 2u);
    const ImageTrack& first = image.tracks[0];
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.performer, "Singer");
    EXPECT_EQ(first.songwriter, "Writer");
    EXPECT_EQ(first.isrc, "USRC17607839");
    EXPECT_TRUE(first.is_audio);
    EXPECT_EQ(first.control, CONTROL_COPY_PERMITTED | CONTROL_PRE_EMPHASIS);
    EXPECT_FALSE(image.tracks[1].is_audio);
    EXPECT_EQ(image.tracks[1].control, CONTROL_DATA | CONTROL_COPY_PERMITTED | CONTROL_FOUR_CHANNEL);
}

TEST(ParseCueSheet, MalformedSheetsNameTheFileAndLine) {
    struct Bad {
        std::string sheet;
        std::string message;  // a trailing "..." matches any rest
    };
    const std::string head = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n";
    const Bad cases[] = {
        {head + "INDEX 01 00:00:00\nFROBNICATE 1\n", "bad.cue:4: unknown keyword \"FROBNICATE\""},
        {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "bad.cue:1: TRACK before any FILE"},
        {"FILE \"a.wav\" WAVE\nINDEX 01 00:00:00\n", "bad.cue:2: INDEX outside a TRACK"},
        {head + "INDEX 01 00:60:00\n", "bad.cue:3: bad time \"00:60:00\": want mm:ss:ff (ss below 60, ff below 75)"},
        {head + "INDEX 01 00:00:75\n", "bad.cue:3: bad time \"00:00:75\": want mm:ss:ff (ss below 60, ff below 75)"},
        {head + "INDEX 01 0:01\n", "bad.cue:3: bad time \"0:01\": want mm:ss:ff (ss below 60, ff below 75)"},
        {head + "INDEX 01 aa:00:00\n", "bad.cue:3: bad time \"aa:00:00\": want mm:ss:ff (ss below 60, ff below 75)"},
        {head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:00:10\n",
         "bad.cue:4: TRACK 03 follows TRACK 01: tracks must be numbered one after another"},
        {head + "INDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:00:10\n",
         "bad.cue:4: TRACK 01 follows TRACK 01: tracks must be numbered one after another"},
        {"FILE \"a.wav\" WAVE\nTRACK 100 AUDIO\n", "bad.cue:2: track number \"100\" is not 1 to 99"},
        {"FILE \"a.wav\" WAVE\nTRACK 00 AUDIO\n", "bad.cue:2: track number \"00\" is not 1 to 99"},
        {"FILE \"a.wav\" WAVE\nTRACK 01\n", "bad.cue:2: TRACK needs a number and a type (TRACK 01 AUDIO)"},
        {"FILE \"b.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "bad.cue:1: audio file \"b.wav\" not found, and both \"b.ape\" and \"b.flac\" could be it"},
        {head + "INDEX 01 00:00:00\n\x1A\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n", "bad.cue:4: unknown keyword \"\x1A\""},
        {head + "INDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n", "bad.cue:2: TRACK 01 has no INDEX 01"},
        {head + "INDEX 00 00:00:00\n", "bad.cue:2: TRACK 01 has no INDEX 01"},
        {head + "INDEX 01 00:00:10\nINDEX 00 00:00:20\n", "bad.cue:4: INDEX 00 after INDEX 01"},
        {head + "INDEX 01 00:00:10\nINDEX 01 00:00:20\n", "bad.cue:4: INDEX 01 after INDEX 01"},
        {head + "INDEX 02 00:00:10\n", "bad.cue:3: INDEX 02 before INDEX 01"},
        {head + "INDEX 01 00:01:00\nTRACK 02 AUDIO\nINDEX 01 00:00:50\n",
         "bad.cue:5: INDEX 01 at 00:00:50 lies before the previous index in \"a.wav\" (00:01:00)"},
        {head + "INDEX 01 00:02:00\n", "bad.cue:3: INDEX 01 at 00:02:00 lies past the end of \"a.wav\" (00:01:25)"},
        {head + "INDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "bad.cue:5: INDEX 01 leaves TRACK 01 without a single frame"},
        {head + "INDEX 01 00:01:25\n", "bad.cue:2: TRACK 01 has no frames: its INDEX 01 is at the end of the disc"},
        {head + "INDEX 01 00:00:00\nPREGAP 00:02:00\n", "bad.cue:4: PREGAP after the track's INDEX lines"},
        {"FILE \"a.wav\" WAVE\nPREGAP 00:02:00\n", "bad.cue:2: PREGAP outside a TRACK"},
        {"FILE \"a.wav\" WAVE\nFLAGS DCP\n", "bad.cue:2: FLAGS outside a TRACK"},
        {"ISRC USRC17607839\n", "bad.cue:1: ISRC outside a TRACK"},
        {"FILE \"nothere.wav\" WAVE\n", "bad.cue:1: audio file \"nothere.wav\" not found"},
        {"FILE \"nothere.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n",
         "bad.cue:1: audio file \"nothere.bin\" not found"},
        {"FILE \"nothere.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "bad.cue:3: the sheet lists no audio track"},
        {"FILE \"\" WAVE\n", "bad.cue:1: FILE names no file"},
        {"FILE \"folder.wav\" WAVE\n", "bad.cue:1: \"folder.wav\" is not a file"},
        {"FILE \"junk.wav\" WAVE\n", "bad.cue:1: \"junk.wav\" cannot be read: ..."},
        {"FILE \"song.mp3\" MP3\n", "bad.cue:1: \"song.mp3\" cannot be read: ..."},
        {"REM nothing here\n\nFILE \"a.wav\" WAVE\n", "bad.cue:3: the sheet lists no TRACK"},
        {"", "bad.cue:1: the sheet lists no TRACK"},
    };
    TempFolder dir;
    write_ramp(dir.file("a.wav"), 0, 100);
    dir.write("junk.wav", std::string(3000, '\x7f'));
    dir.write("song.mp3", "not really");
    std::filesystem::create_directory(dir.path / "folder.wav");
    write_ramp(dir.file("b.flac"), 0, 100, 0, FLAC_16);
    dir.write("b.ape", "two files the sheet's b.wav may have become");
    for (const auto& c : cases) {
        try {
            parse_cue_sheet(dir.write("bad.cue", c.sheet));
            ADD_FAILURE() << "no error for:\n" << c.sheet;
        } catch (const CueError& e) {
            const std::string got = e.what();
            if (c.message.size() > 3 && c.message.ends_with("...")) {
                EXPECT_EQ(got.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3)) << c.sheet;
                EXPECT_GT(got.size(), c.message.size() - 3) << c.sheet;
            } else {
                EXPECT_EQ(got, c.message) << c.sheet;
            }
        }
    }
}

TEST(ParseCueSheet, ErrorCarriesFileLineAndReasonApart) {
    TempFolder dir;
    try {
        parse_cue_sheet(dir.write("x.cue", "REM\nBOGUS\n"));
        FAIL() << "no error";
    } catch (const CueError& e) {
        EXPECT_EQ(e.file, "x.cue");
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.reason, "unknown keyword \"BOGUS\"");
    }
    try {
        parse_cue_sheet(dir.file("none.cue"));
        FAIL() << "no error";
    } catch (const CueError& e) {
        EXPECT_EQ(std::string(e.what()), "none.cue: cannot be read: No such file or directory");
        EXPECT_EQ(e.line, 0);
    }
}

TEST(ParseCueSheet, ACutOffOggGivesATrackOfWhatDecodes) {
    TempFolder dir;
    write_ramp(dir.file("whole.ogg"), 0, 750, 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::ifstream in(dir.file("whole.ogg"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.write("cut.ogg", bytes.substr(0, bytes.size() / 2));
    // Its frame count is unknown to the decoder: the length is what decodes, never past any disc.
    const DiscImage image =
        parse_cue_sheet(dir.write("cut.cue", "FILE \"cut.ogg\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    EXPECT_GT(image.lead_out, 150);
    EXPECT_LT(image.lead_out, 150 + 750);
}

// Sheets as rippers write them, each beside the sheet of the same rip that a careful tool would
// have written: the disc must be the same to the frame, and so its names at the services.
TEST(ParseCueSheet, RippersQuirksGiveTheDiscOfTheCleanSheet) {
    struct Quirk {
        const char* what;
        std::vector<FixtureFile> files;
        std::string quirky, clean;
        std::vector<int32_t> starts;  // worked out by hand
        int32_t lead_out;
    };
    const std::string audio_then_data = "FILE \"audio.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                        " TRACK 02 AUDIO\n  INDEX 01 00:10:00\nFILE \"data.bin\" BINARY\n";
    const std::string data_then_audio_tail = "FILE \"01.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                                             " TRACK 03 AUDIO\n  INDEX 01 00:06:00\n";
    const Quirk cases[] = {
        {"a placeholder for the data track's mode",
         {{"audio.bin", BIN, 2000}, {"data.bin", BIN, 1000}},
         audio_then_data + " TRACK 03 MODE1/xxxx\n  INDEX 01 00:00:00\n",
         audio_then_data + " TRACK 03 MODE1/2352\n  INDEX 01 00:00:00\n",
         {150, 900, 2150},
         3150},
        {"a mode nobody knows, first",
         {{"data.bin", BIN, 1000}, {"01.wav", WAV, 800}},
         "FILE \"data.bin\" BINARY\n TRACK 01 x\n  INDEX 01 00:00:00\n" + data_then_audio_tail,
         "FILE \"data.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n" + data_then_audio_tail,
         {150, 1150, 1600},
         1950},
        {"a leading data track with only INDEX 00",
         {{"data.bin", BIN, 1000}, {"01.wav", WAV, 800}},
         "FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 00 00:00:00\n" + data_then_audio_tail,
         "FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n" + data_then_audio_tail,
         {150, 1150, 1600},
         1950},
        {"a leading data track with no INDEX line",
         {{"data.bin", BIN, 1000}, {"01.wav", WAV, 800}},
         "FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2352\n" + data_then_audio_tail,
         "FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n" + data_then_audio_tail,
         {150, 1150, 1600},
         1950},
        {"a data track with no INDEX line whose file the rip left out",
         {{"01.wav", WAV, 800}},
         "FILE \"<Filename>.iso\" BINARY\n TRACK 01 MODE1/2352\n" + data_then_audio_tail,
         "FILE \"<Filename>.iso\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n" + data_then_audio_tail,
         {150, 150, 600},
         950},
        {"a data track in the middle with only INDEX 00, after a gap in its file",
         {{"image.bin", BIN, 3000}},
         "FILE \"image.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2352\n  INDEX 00 00:20:00\n"
         " TRACK 03 AUDIO\n  INDEX 01 00:30:00\n",
         "FILE \"image.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2352\n  INDEX 01 00:20:00\n"
         " TRACK 03 AUDIO\n  INDEX 01 00:30:00\n",
         {150, 1650, 2400},
         3150},
        {"the sheet names the WAV files the encoder made FLAC of",
         {{"01 Intro.flac", FLAC, 1000}, {"02 song.FLAC", FLAC, 500, 7}},
         "FILE \"01 Intro.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE \"02 Song.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
         "FILE \"01 Intro.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE \"02 song.FLAC\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
         {150, 1150},
         1651},
        {"a renamed image with a Windows path, a text file of the same stem beside it",
         {{"disc.flac", FLAC, 900}, {"disc.log", JUNK, 0}},
         "FILE \"C:\\rips\\disc.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:04:00\n",
         "FILE \"disc.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:04:00\n",
         {150, 450},
         1050},
        {"a DOS editor's Ctrl-Z at the end",
         {{"a.wav", WAV, 700}},
         "FILE \"a.wav\" WAVE\r\n TRACK 01 AUDIO\r\n  INDEX 01 00:00:00\r\n\x1A",
         "FILE \"a.wav\" WAVE\r\n TRACK 01 AUDIO\r\n  INDEX 01 00:00:00\r\n",
         {150},
         850},
        {"Ctrl-Z straight after the last line, then more of them and a line end",
         {{"a.wav", WAV, 700}},
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\x1A\x1A\r\n",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
         {150},
         850},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        for (const auto& f : c.files) make_fixture(dir, f);
        DiscImage quirky, clean;
        try {
            clean = parse_cue_sheet(dir.write("clean.cue", c.clean));
            quirky = parse_cue_sheet(dir.write("quirky.cue", c.quirky));
        } catch (const CueError& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
            continue;
        }
        EXPECT_EQ(starts_of(quirky), c.starts) << c.what;
        EXPECT_EQ(quirky.lead_out, c.lead_out) << c.what;
        EXPECT_EQ(starts_of(clean), c.starts) << c.what;
        EXPECT_EQ(clean.lead_out, c.lead_out) << c.what;
        EXPECT_EQ(pregap_starts_of(quirky), pregap_starts_of(clean)) << c.what;
        ASSERT_EQ(quirky.tracks.size(), clean.tracks.size()) << c.what;
        for (size_t t = 0; t < clean.tracks.size(); ++t) {
            EXPECT_EQ(quirky.tracks[t].is_audio, clean.tracks[t].is_audio) << c.what << " " << t;
            EXPECT_EQ(quirky.tracks[t].control, clean.tracks[t].control) << c.what << " " << t;
        }
        ASSERT_EQ(quirky.segments.size(), clean.segments.size()) << c.what;
        for (size_t i = 0; i < clean.segments.size(); ++i) {
            const Segment &q = quirky.segments[i], &k = clean.segments[i];
            EXPECT_EQ(q.first_frame, k.first_frame) << c.what << " " << i;
            EXPECT_EQ(q.frame_count, k.frame_count) << c.what << " " << i;
            EXPECT_EQ(q.source, k.source) << c.what << " " << i;
            EXPECT_EQ(q.path, k.path) << c.what << " " << i;
            EXPECT_EQ(q.file_frame, k.file_frame) << c.what << " " << i;
            EXPECT_EQ(q.file_byte, k.file_byte) << c.what << " " << i;
        }
        EXPECT_EQ(quirky.problem.empty(), clean.problem.empty()) << c.what;
        const DiscNames names = disc_names_of(quirky);
        EXPECT_EQ(names, disc_names_of(clean)) << c.what;
        EXPECT_FALSE(names.idnum.empty()) << c.what;
    }
}

TEST(SegmentAt, FindsTheSegmentHoldingAFrame) {
    DiscImage image;
    Segment lead_in;
    lead_in.frame_count = 150;
    append_segment(image, lead_in);
    Segment file;
    file.first_frame = 150;
    file.frame_count = 100;
    file.source = SEGMENT_FILE;
    file.path = "x.wav";
    append_segment(image, file);
    const std::pair<int32_t, int> cases[] = {{-1, -1}, {0, 0}, {149, 0}, {150, 1}, {249, 1}, {250, -1}};
    for (const auto& [frame, index] : cases) {
        const Segment* s = segment_at(image, frame);
        EXPECT_EQ(s ? int(s - image.segments.data()) : -1, index) << frame;
    }
}

TEST(AppendSegment, JoinsOnlyWhatContinuesTheSameSource) {
    DiscImage image;
    Segment a;
    a.first_frame = 150;
    a.frame_count = 10;
    a.source = SEGMENT_FILE;
    a.path = "x.wav";
    append_segment(image, a);
    Segment next = a;
    next.first_frame = 160;
    next.file_frame = 10;
    append_segment(image, next);  // the file read on
    ASSERT_EQ(image.segments.size(), 1u);
    EXPECT_EQ(image.segments[0].frame_count, 20);
    Segment jump = a;
    jump.first_frame = 170;
    jump.file_frame = 50;
    append_segment(image, jump);  // same file, another place in it
    Segment other = a;
    other.first_frame = 180;
    other.file_frame = 60;
    other.path = "y.wav";
    append_segment(image, other);
    EXPECT_EQ(image.segments.size(), 3u);
}

TEST(SheetTextToUtf8, KeepsUtf8AndReadsAnythingElseAsWindows1252) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},         {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"Caf\xE9", "Caf\xC3\xA9"}, {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(sheet_text_to_utf8(in), want) << in;
}

TEST(ParseCueSheet, ReadsTheTitlesOfASheetInItsOwnCodePage) {
    struct Case {
        const char* name;
        std::string performer, album, track;  // as the ripper wrote them
        std::string want_performer, want_album, want_track;
    };
    const Case cases[] = {
        {"Windows-1251", "\xCA\xE8\xED\xEE", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8", "\xD2\xF0\xE5\xEA 01",
         "Кино", "Группа крови", "Трек 01"},
        {"Shift-JIS", "\x93\x8C\x8B\x9E\x8E\x96\x95\xCF", "\x8B\xB3\x88\xE7", "\x97\xD1\x8C\xE7\x82\xCC\x89\x53",
         "東京事変", "教育", "林檎の唄"},
        // One short title in Windows-1252 is still read as today.
        {"Windows-1252", "The Band", "Caf\xE9", "First", "The Band", "Café", "First"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        write_ramp(dir.file("a.wav"), 0, 100);
        const std::string sheet = "PERFORMER \"" + c.performer + "\"\r\nTITLE \"" + c.album +
                                  "\"\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"" + c.track +
                                  "\"\r\n    INDEX 01 00:00:00\r\n";
        const DiscImage image = parse_cue_sheet(dir.write("disc.cue", sheet));
        EXPECT_EQ(image.performer, c.want_performer) << c.name;
        EXPECT_EQ(image.title, c.want_album) << c.name;
        ASSERT_EQ(image.tracks.size(), 1u) << c.name;
        EXPECT_EQ(image.tracks[0].title, c.want_track) << c.name;
    }
}

TEST(ParseCueSheet, FindsADataFileNamedInTheSheetsCodePage) {
    TempFolder dir;
    write_ramp(dir.file("Трек 01.wav"), 0, 100);
    const std::string sheet = "TITLE \"\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\"\n"
                              "FILE \"\xD2\xF0\xE5\xEA 01.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const DiscImage image = parse_cue_sheet(dir.write("disc.cue", sheet));
    EXPECT_TRUE(image.problem.empty()) << image.problem;
    EXPECT_EQ(image.segments.back().path, dir.file("Трек 01.wav"));
}

TEST(ParseCueSheet, ReadsASheetSavedAsUtf16) {
    TempFolder dir;
    write_ramp(dir.file("a.wav"), 0, 100);
    const std::string text =
        "TITLE \"Gr\xC3\xBC\xC3\x9F\"\r\nFILE \"a.wav\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
    std::string utf16 = "\xFF\xFE";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = b;
        if (b == 0xC3) cp = 0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F);
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    const DiscImage image = parse_cue_sheet(dir.write("u.cue", utf16));
    EXPECT_EQ(image.title, "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(starts_of(image), std::vector<int32_t>{150});
}
