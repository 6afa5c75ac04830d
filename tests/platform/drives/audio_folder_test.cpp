#include "platform/drives/audio_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/audio_file.hpp"
#include "support/audio_fixtures.hpp"
#include "support/tag_fixtures.hpp"

namespace {

std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    return names;
}

std::string error_of(const std::string& dir) {
    try {
        layout_audio_folder(dir);
    } catch (const CueError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(LayoutAudioFolder, OneTrackPerFileInNameOrderFrom2Seconds) {
    TempFolder dir;
    write_ramp(dir.file("b.wav"), 0, 100);
    write_ramp(dir.file("A.flac"), 0, 200, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    write_ramp(dir.file("c.AIFF"), 0, 50, 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    write_ramp(dir.file("d.ogg"), 0, 30, 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    write_ramp(dir.file("e.aif"), 0, 20, 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    dir.write("notes.txt", "not audio");
    dir.write("cover.jpg", "not audio");
    dir.write("disc.cue", "FILE \"b.wav\" WAVE\n");
    dir.write("._b.wav", "a Mac's resource fork");
    std::filesystem::create_directory(dir.path / "extra.wav");

    EXPECT_EQ(names_of(audio_files_in(dir.path.string())),
              (std::vector<std::string>{"A.flac", "b.wav", "c.AIFF", "d.ogg", "e.aif"}));
    const DiscImage image = layout_audio_folder(dir.path.string());
    ASSERT_EQ(image.tracks.size(), 5u);
    const int32_t want_starts[] = {150, 351, 451, 501, 531};
    for (size_t t = 0; t < 5; ++t) {
        EXPECT_EQ(image.tracks[t].number, int(t) + 1);
        EXPECT_EQ(image.tracks[t].start, want_starts[t]) << t;
        EXPECT_EQ(image.tracks[t].pregap_start, want_starts[t]) << t;
        EXPECT_TRUE(image.tracks[t].is_audio);
        EXPECT_EQ(image.tracks[t].control, 0);
    }
    EXPECT_EQ(image.lead_out, 551);

    ASSERT_EQ(image.segments.size(), 6u);
    EXPECT_EQ(image.segments[0].source, SEGMENT_SILENCE);
    EXPECT_EQ(image.segments[0].frame_count, 150);
    EXPECT_EQ(image.segments[1].path, dir.file("A.flac"));
    EXPECT_EQ(image.segments[1].first_frame, 150);
    EXPECT_EQ(image.segments[1].frame_count, 201);
    EXPECT_EQ(image.segments[5].path, dir.file("e.aif"));
    EXPECT_EQ(image.segments[5].file_frame, 0);
}

TEST(LayoutAudioFolder, LengthsAtOtherRatesCountInFramesOfTheirOwnRate) {
    const std::pair<int32_t, int32_t> cases[] = {{48000, 75}, {48001, 76}, {640, 1}, {1, 1}, {0, 1}};
    for (const auto& [samples, frames] : cases) {
        TempFolder dir;
        write_samples(dir.file("t.wav"), std::vector<int16_t>(static_cast<size_t>(samples), 0), 1, 48000);
        const DiscImage image = layout_audio_folder(dir.path.string());
        EXPECT_EQ(image.lead_out - image.tracks[0].start, frames) << samples;
    }
}

TEST(LayoutAudioFolder, TitlesComeFromTheFilesTags) {
    TempFolder dir;
    const std::pair<const char*, const char*> songs[] = {{"1.wav", "Morning"}, {"2.wav", "Evening"}};
    for (const auto& [name, title] : songs) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* sound = sf_open(dir.file(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(sound, nullptr);
        sf_set_string(sound, SF_STR_TITLE, title);
        sf_set_string(sound, SF_STR_ARTIST, "Quartet");
        sf_set_string(sound, SF_STR_ALBUM, "Days");
        const std::vector<int16_t> samples(588 * 2 * 3, 0);
        sf_writef_short(sound, samples.data(), 588 * 3);
        sf_close(sound);
    }
    const DiscImage image = layout_audio_folder(dir.path.string());
    ASSERT_EQ(image.tracks.size(), 2u);
    EXPECT_EQ(image.tracks[0].title, "Morning");
    EXPECT_EQ(image.tracks[1].title, "Evening");
    EXPECT_EQ(image.tracks[1].performer, "Quartet");
    EXPECT_EQ(image.title, "Days");
    EXPECT_EQ(image.performer, "Quartet");
}

TEST(LayoutAudioFolder, FoldersThatMakeNoDiscSayWhy) {
    TempFolder root;
    const std::string empty = root.file("empty"), sheets = root.file("sheets"), broken = root.file("broken");
    std::filesystem::create_directory(empty);
    std::filesystem::create_directory(sheets);
    std::filesystem::create_directory(broken);
    std::ofstream(sheets + "/one.cue") << "REM\n";
    write_ramp(broken + "/1.wav", 0, 10);
    std::ofstream(broken + "/2.wav") << "not a wave file at all";

    const std::pair<std::string, std::string> cases[] = {
        {empty, "empty: holds no audio files (WAV, FLAC, AIFF, Ogg, Opus, MP3, WavPack, APE, M4A, TTA, WMA) and no CUE sheets"},
        {empty + "/", "empty: holds no audio files (WAV, FLAC, AIFF, Ogg, Opus, MP3, WavPack, APE, M4A, TTA, WMA) and no CUE sheets"},
        {sheets, "sheets: holds CUE sheets but no audio files"},
        {root.file("missing"), "missing: no such folder"},
        {broken, "2.wav: cannot be read: Format not recognised"},
    };
    for (const auto& [dir, message] : cases) EXPECT_EQ(error_of(dir), message) << dir;
}

TEST(CueFilesIn, ListsTheSheetsInNameOrder) {
    TempFolder dir;
    for (const char* name : {"b.cue", "A.CUE", "c.cue.txt", ".hidden.cue", "d.wav"}) dir.write(name, "");
    EXPECT_EQ(names_of(cue_files_in(dir.path.string())), (std::vector<std::string>{"A.CUE", "b.cue"}));
    EXPECT_TRUE(cue_files_in(dir.file("missing")).empty());
}

TEST(FolderIsChanger, HoldsSheetsAndNoAudio) {
    struct Case {
        std::vector<const char*> files;
        bool changer;
    };
    const Case cases[] = {
        {{"1.cue", "2.cue", "cover.jpg"}, true},
        {{"1.cue", "1.wav"}, false},
        {{"1.flac"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        for (const char* name : c.files) dir.write(name, "");
        EXPECT_EQ(folder_is_changer(dir.path.string()), c.changer) << c.files.size();
    }
    TempFolder dir;
    EXPECT_FALSE(folder_is_changer(dir.file("missing")));
}

TEST(LayoutAudioFolder, NumberedNamesGoByTheirNumbersAndTagsByTheirs) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;  // name, track-number tag ("" none)
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"numbers by value", {{"1 - Zeta.flac", ""}, {"2 - Alpha.flac", ""}, {"10 - Mid.flac", ""}},
         {"1 - Zeta.flac", "2 - Alpha.flac", "10 - Mid.flac"}},
        {"leading zeros and letters of either case", {{"track02.wav", ""}, {"Track1.wav", ""}, {"track010.wav", ""}},
         {"Track1.wav", "track02.wav", "track010.wav"}},
        {"every file tagged: the tags decide", {{"a.flac", "3"}, {"b.flac", "1/3"}, {"c.flac", "02"}},
         {"b.flac", "c.flac", "a.flac"}},
        {"one untagged file: the names decide", {{"a.flac", "3"}, {"b.flac", ""}, {"c.flac", "1"}},
         {"a.flac", "b.flac", "c.flac"}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        for (const auto& [name, tag] : c.files) {
            SF_INFO info{};
            info.samplerate = 44100;
            info.channels = 2;
            info.format = (std::string(name).ends_with(".wav") ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
            SNDFILE* sound = sf_open(dir.file(name).c_str(), SFM_WRITE, &info);
            ASSERT_NE(sound, nullptr);
            if (*tag) sf_set_string(sound, SF_STR_TRACKNUMBER, tag);
            sf_set_string(sound, SF_STR_TITLE, name);
            const std::vector<int16_t> samples(588 * 2 * 3, 0);
            sf_writef_short(sound, samples.data(), 588 * 3);
            sf_close(sound);
        }
        const DiscImage image = layout_audio_folder(dir.path.string());
        std::vector<std::string> order;
        for (const auto& track : image.tracks) order.push_back(track.title);
        EXPECT_EQ(order, c.order) << c.what;
    }
}

TEST(LayoutAudioFolder, AFolderOfMp3sIsAsLongAsTheyDecode) {
    TempFolder dir;
    write_vbr_mp3(dir.file("01 intro.mp3"), 20, 200, true);  // no info frame: only counting tells
    write_vbr_mp3(dir.file("02 song.mp3"), 0, 300);
    const DiscImage image = layout_audio_folder(dir.path.string());
    ASSERT_EQ(image.tracks.size(), 2u);
    const int32_t first = cd_frames_of(probe_audio_file(dir.file("01 intro.mp3")).samples, 44100);
    EXPECT_GE(first, 220);  // the whole file, not the header's guess
    EXPECT_EQ(image.tracks[1].start, 150 + first);
    EXPECT_EQ(image.lead_out, 150 + first + 300);
}

TEST(FolderDiscs, PartsASetByDiscNumberElseWhereTrackNumbersStartAgain) {
    struct File {
        const char* name;
        int track;         // 0: no tag
        const char* disc;  // "": no tag
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<std::vector<std::string>> discs;
    };
    const Case cases[] = {
        {"disc-number tags, names that mix the discs",
         {{"a.flac", 1, "2/2"}, {"b.flac", 1, "1/2"}, {"c.flac", 2, "2/2"}, {"d.flac", 2, "1/2"}},
         {{"b.flac", "d.flac"}, {"a.flac", "c.flac"}}},
        {"no disc-number tags: the numbers start again at the second disc",
         {{"1-01 Intro.flac", 1, ""}, {"1-02 Song.flac", 2, ""}, {"2-01 Other.flac", 1, ""}, {"2-02 End.flac", 2, ""}},
         {{"1-01 Intro.flac", "1-02 Song.flac"}, {"2-01 Other.flac", "2-02 End.flac"}}},
        {"one disc number, no repeats: one disc",
         {{"x.flac", 2, "1"}, {"y.flac", 1, "1"}},
         {{"x.flac", "y.flac"}}},
        {"no tags at all: one disc",
         {{"1.flac", 0, ""}, {"2.flac", 0, ""}, {"10.flac", 0, ""}},
         {{"1.flac", "2.flac", "10.flac"}}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        for (const File& f : c.files) {
            write_ramp(dir.file(f.name), 0, 10, 0, FLAC_16);
            ASSERT_TRUE(write_tags(dir.file(f.name), {"", "", "", f.name, f.track}));
            if (*f.disc) {
                ASSERT_TRUE(write_disc_number(dir.file(f.name), f.disc));
            }
        }
        std::vector<std::vector<std::string>> discs;
        for (const auto& disc : folder_discs(dir.path.string())) discs.push_back(names_of(disc));
        EXPECT_EQ(discs, c.discs) << c.what;
        EXPECT_EQ(folder_is_changer(dir.path.string()), c.discs.size() > 1) << c.what;
        // Each disc is laid out in track order.
        const DiscImage first = layout_audio_folder(dir.path.string());
        EXPECT_EQ(first.tracks.size(), c.discs[0].size()) << c.what;
    }
}
