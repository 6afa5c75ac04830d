#include "lyrics/lrc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/lyric_store.hpp"

namespace {
// A line of the store as "time text <word times>", "-" for no time.
std::string described(const LyricStore& store, int k) {
    const int32_t time = store.time[static_cast<size_t>(k)];
    std::string out = (time == NO_TIME ? std::string("-") : std::to_string(time)) + " " + store.text[static_cast<size_t>(k)];
    const std::vector<int32_t>& words = store.words[static_cast<size_t>(k)];
    if (!words.empty()) {
        out += " <";
        for (size_t w = 0; w < words.size(); ++w)
            out += (w ? " " : "") + (words[w] == NO_TIME ? std::string("-") : std::to_string(words[w]));
        out += ">";
    }
    return out;
}

std::vector<std::string> described(const LyricStore& store) {
    std::vector<std::string> out;
    for (int k = 1; k <= store.count; ++k) out.push_back(described(store, k));
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

struct Read {
    LyricStore store;
    std::vector<std::string> problems;
    explicit Read(std::string_view bytes) { problems = read_lrc(bytes, store); }
};

// The file read into a store and exported from it, without a header.
std::string exported_again(const char* file) {
    LyricStore store;
    read_lrc(file, store);
    std::string exported;
    for (const std::string& line : write_lrc(store, LrcHeader{})) exported += line + "\n";
    return exported;
}

bool mentions(const std::vector<std::string>& problems, const std::string& part) {
    for (const std::string& p : problems)
        if (p.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(LrcTimes, ConvertToFramesRoundedToTheNearestAndBack) {
    const std::pair<int64_t, int32_t> to_frames[] = {{0, 0}, {6, 0}, {7, 1}, {1000, 75}, {12345, 926}, {-7, -1}};
    for (const auto& [ms, frames] : to_frames) EXPECT_EQ(lrc_ms_to_frames(ms), frames) << ms;
    const std::pair<int32_t, const char*> texts[] = {
        {0, "00:00.00"}, {1, "00:00.01"}, {2, "00:00.03"}, {75, "00:01.00"}, {4500, "01:00.00"}, {449999, "99:59.99"}};
    for (const auto& [frames, text] : texts) EXPECT_EQ(lrc_time_text(frames), text) << frames;
    // Every frame of a disc's length survives the trip through hundredths.
    for (int32_t f = 0; f < 6000; ++f) {
        const std::string t = lrc_time_text(f);
        const int64_t ms = (std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 1000 + std::stoll(t.substr(6)) * 10;
        ASSERT_EQ(lrc_ms_to_frames(ms), f) << t;
    }
}

TEST(ReadLrc, EachTagFormGivesTheStoreItsLines) {
    struct Case {
        const char* lrc;
        std::vector<std::string> store;
    };
    const Case cases[] = {
        {"[00:12.00]Hello", {"900 Hello"}},
        {"[00:12.345]Three digits", {"926 Three digits"}},
        {"[01:02]Whole seconds", {"4650 Whole seconds"}},
        {"[00:12:50]Colon hundredths", {"938 Colon hundredths"}},
        {"[0:12.5]Short forms", {"938 Short forms"}},
        {"[00:12.00]  Blanks around  ", {"900 Blanks around"}},
        // Time 0 would read as the catalog's lines, and a lyrics file cannot hold it.
        {"[00:00.00]At the start", {"1 At the start"}},
        // One line per time, in time order; lines of one time stay as they stood.
        {"[00:10.00][00:30.00][00:20.00]Chorus\n[00:15.00]Verse\n[00:20.00]Same time",
         {"750 Chorus", "1125 Verse", "1500 Chorus", "1500 Same time", "2250 Chorus"}},
        {"[00:20.00]B\n[00:10.00]A", {"750 A", "1500 B"}},
        // A positive offset shows the lyrics sooner, a negative one later.
        {"[offset:+500]\n[00:10.00]A", {"713 A"}},
        {"[offset:-500]\n[00:10.00]A", {"788 A"}},
        {"[00:10.00]A\n[offset:1000]", {"675 A"}},
        // Word times count from the line's start; a tag inside a word splits its syllables.
        {"[00:10.00]<00:10.00>Hel<00:10.50>lo <00:11.00>world<00:12.00>", {"750 Hel-lo world <0 38 75>"}},
        {"[00:10.00]Sung <00:11.00>well-known words", {"750 Sung well-known words <- 75 - ->"}},
        {"[00:10.00]<00:10.00>two words <00:11.00>three", {"750 two words three <0 - 75>"}},
        // A script written without blanks, one time a character (ΣΩΦ, held in code page 437).
        {"[00:10.00]<00:10.00>ΣΩ<00:10.50>Φ<00:11.00>Σ", {"750 \u03A3\u03A9-\u03A6-\u03A3 <0 38 75>"}},
        {"[00:10.00][00:20.00]<00:10.00>La <00:10.40>la", {"750 La la <0 30>", "1500 La la <0 30>"}},
        {"[offset:1000]\n[00:10.00]<00:10.00>A <00:11.00>B", {"675 A B <0 75>"}},
        // Untimed lines: plain lyrics keep their blank lines; after a time a line is sung with the one before.
        {"First\n\nSecond\n\n", {"- First", "- ", "- Second"}},
        // Before the first time, at the track's start (whatever the offset), so that the timed lines are reached.
        {"Intro\n[00:05.00]A\nB\n\n[00:06.00]C", {"1 Intro", "375 A", "375 B", "450 C"}},
        {"[offset:+2000]\nIntro\n[00:05.00]A", {"1 Intro", "225 A"}},
        // An empty timed line clears the karaoke view.
        {"[00:05.00]A\n[00:07.00]", {"375 A", "525 ."}},
        {"[ti:Song][ar:Someone]\n[al:Album]\n[length:03:20]\n[by:me]\n[00:01.00]A", {"75 A"}},
        {"[Chorus]\n[Note: hum]\n[00:01.00][Verse 1]", {"1 [Chorus]", "1 [Note: hum]", "75 [Verse 1]"}},
        {"[00:01.00]12:30] is a time", {"75 12:30] is a time"}},
    };
    for (const Case& c : cases) {
        const Read read(c.lrc);
        EXPECT_EQ(joined(described(read.store)), joined(c.store)) << c.lrc;
        EXPECT_EQ(read.problems, std::vector<std::string>()) << c.lrc;
    }
}

TEST(ReadLrc, IdTagsAreKeptAsideAndTheOffsetIsUsedUp) {
    const Read read("[ti:Song]\n[AR: Someone ]\n[offset:+20]\n[re:tool]\n[00:01.00]A");
    const std::vector<std::pair<std::string, std::string>> want = {{"ti", "Song"}, {"ar", "Someone"}, {"re", "tool"}};
    EXPECT_EQ(read.store.id_tags, want);
    EXPECT_EQ(read.store.count, 1);
}

TEST(ReadLrc, BadInputIsReadAsFarAsItMakesSenseAndSaidPlainly) {
    struct Case {
        std::string lrc;
        std::vector<std::string> store;
        std::string said;  // part of one of the sentences
    };
    const Case cases[] = {
        {"[100:00.00]Past any disc\n[00:01.00]A", {"75 A"}, "1 time past 99 minutes left out (line 1)"},
        {"[00:xx.00]Bad\n[-00:01.00]Negative\n[00:01.00]A", {"75 A"}, "2 times that cannot be read left out (line 1)"},
        {"[00:xx.00][00:02.00]Half good", {"150 Half good"}, "cannot be read"},
        {"[00:10.00 Hello\n00:11.00]There", {"750 Hello", "825 There"}, "2 times with a bracket missing"},
        {"<00:10.00>Hello <00:11.00>there", {"750 Hello there <0 75>"}, "1 line without a line time"},
        {"[00:10.00]<00:09.00>Early <00:11.00>on", {"750 Early on <0 75>"}, "1 word time before their line's start"},
        {"[00:10.00]<00:10.00>A <00:12.00>B <00:11.00>C", {"750 A B C <0 150 150>"}, "before the word ahead"},
        {"[offset:2000]\n[00:01.00]A\n[00:03.00]B", {"1 A", "75 B"}, "1 time before the track's start"},
        {"[00:01.00]Caf\xE9", {"75 Caf\u00E9"}, "1 line not in UTF-8, read as Latin-1"},
        {"[00:01.00]A\x1b[31mB\x07", {"75 A [31mB"}, "1 line with control characters"},
        {"[offset:soon]\n[00:01.00]A", {"75 A"}, "1 offset that cannot be read"},
    };
    for (const Case& c : cases) {
        const Read read(c.lrc);
        EXPECT_EQ(joined(described(read.store)), joined(c.store)) << c.lrc;
        EXPECT_TRUE(mentions(read.problems, c.said)) << c.lrc << "\n" << joined(read.problems);
    }
}

TEST(ReadLrc, ReadsAFileInTheCodePageOfItsLyricSite) {
    // The hanzi and hangul and the signs beside them (α ± °) are kept as the file meant them, so
    // what the store keeps shows the file was read in the right page.
    struct Case {
        std::string lrc;
        std::vector<std::string> store;
        std::string said;
    };
    const Case cases[] = {
        {"[ti:\xD4\xC2\xC1\xC1\xB4\xFA\xB1\xED\xCE\xD2\xB5\xC4\xD0\xC4]\n"
         "[00:01.00]\xC4\xE3\xCE\xCA\xCE\xD2\xB0\xAE\xC4\xE3\xD3\xD0\xB6\xE0\xC9\xEE \xA6\xC1\xA1\xC0\n"
         "[00:05.00]\xCE\xD2\xB0\xAE\xC4\xE3\xD3\xD0\xBC\xB8\xB7\xD6 \xA1\xE3\n",
         {"75 \u4F60\u95EE\u6211\u7231\u4F60\u6709\u591A\u6DF1 \u03B1\u00B1", "375 \u6211\u7231\u4F60\u6709\u51E0\u5206 \u00B0"}, "3 lines not in UTF-8, read as GB18030 (line 1)"},
        {"[00:01.00]\xB3\xAA\xB4\xC2 \xB3\xCA\xB8\xA6 \xBB\xE7\xB6\xFB\xC7\xD8 \xA5\xE1\n"
         "[00:05.00]\xBF\xC0\xB4\xC3 \xB9\xE3 \xC7\xCF\xB4\xC3 \xA1\xC6\n",
         {"75 \uB098\uB294 \uB108\uB97C \uC0AC\uB791\uD574 \u03B1", "375 \uC624\uB298 \uBC24 \uD558\uB298 \u00B0"}, "2 lines not in UTF-8, read as EUC-KR (line 1)"},
        {"[00:01.00]O\xF9 est la fen\xEAtre, \xE7" "a va tr\xE8s bien\n", {"75 O\u00F9 est la fen\u00EAtre, \u00E7" "a va tr\u00E8s bien"},
         "1 line not in UTF-8, read as Latin-1"},
    };
    for (const Case& c : cases) {
        const Read read(c.lrc);
        EXPECT_EQ(joined(described(read.store)), joined(c.store)) << c.said;
        EXPECT_TRUE(mentions(read.problems, c.said)) << joined(read.problems);
    }
}

TEST(ReadLrc, ByteOrderMarksAndLineEndsOfEveryKindReadAlike) {
    const std::vector<std::string> want = {"75 A\u00E9", "150 B"};
    std::string utf16;
    for (char c : std::string("[00:01.00]A\xE9\n[00:02.00]B\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string inputs[] = {
        "\xEF\xBB\xBF[00:01.00]A\xC3\xA9\r\n[00:02.00]B\r\n",
        "[00:01.00]A\xC3\xA9\r[00:02.00]B\r",
        "\xFF\xFE" + utf16,
    };
    for (const std::string& bytes : inputs) {
        const Read read(bytes);
        EXPECT_EQ(described(read.store), want);
        EXPECT_TRUE(read.problems.empty()) << joined(read.problems);
    }
}

TEST(ReadLrc, TenThousandLinesKeepTheFirstFiveHundredAndSaySo) {
    std::string lrc;
    for (int k = 0; k < 10000; ++k) lrc += "[" + lrc_time_text(k * 10 + 1) + "]Line " + std::to_string(k) + "\n";
    const Read read(lrc);
    EXPECT_EQ(read.store.count, MAX_LYRIC_LINES);
    EXPECT_EQ(described(read.store, MAX_LYRIC_LINES), "4991 Line 499");
    EXPECT_EQ(read.problems, std::vector<std::string>{"9500 lines past the 500th left out"});
}

TEST(ReadLrc, NothingButTagsOrNothingAtAllGivesNoLines) {
    for (const char* lrc : {"", "\n\n", "[ti:x]\n[ar:y]", "\xEF\xBB\xBF"}) {
        const Read read(lrc);
        EXPECT_EQ(read.store.count, 0) << lrc;
    }
}

TEST(WriteLrc, WritesTheHeaderTheLineTimesAndTheWordTimes) {
    LyricStore store;
    read_lrc("[by:Maker][offset:100][ti:old]\nIntro\n[00:01.10]<00:01.10>Hel<00:01.50>lo world\n[00:03.00]\n"
             "[00:04.00]Plain",
             store);
    const std::vector<std::string> want = {
        "[ti:Song \xE2\x99\xAB]", "[al:Album]", "[length:03:20]", "[by:Maker]",
        "Intro",                  "[00:01.00]<00:01.00>Hel<00:01.40>lo world",
        "[00:02.91]",             "[00:03.91]Plain",
    };
    EXPECT_EQ(write_lrc(store, LrcHeader{"Song \x0e", "", "Album", 200 * 75}), want);
    // What the header does not say, the lyrics' own tags still do.
    const std::vector<std::string> own = write_lrc(store, LrcHeader{});
    EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 3),
              (std::vector<std::string>{"[by:Maker]", "[ti:old]", "Intro"}));
}

TEST(WriteLrc, UntimedLinesAreExportedUntimedAsTheyWereRead) {
    // Each file exports as it was: a heading before the first time, a line sung with the one before.
    const char* const files[] = {
        "Heading\n[00:05.00]A\nsung with A\n[00:06.00]C\n",
        "[Chorus]\nBy someone\n[00:01.00]A\n[00:02.00]B\n",
        "[00:05.00]A\n[00:06.00]B\nwith B\nand with B\n",
    };
    for (const char* file : files) EXPECT_EQ(exported_again(file), file);
    // Text that would read back as a time keeps the time it is sung at.
    LyricStore store;
    store.text[1] = "A";
    store.text[2] = "12:30] came";
    store.time[1] = store.time[2] = 375;
    store.count = 2;
    EXPECT_EQ(write_lrc(store, LrcHeader{}), (std::vector<std::string>{"[00:05.00]A", "[00:05.00]12:30] came"}));
}

TEST(WriteLrc, TimesAreWrittenAsTheFileGaveThemWhileTheyStillFit) {
    // 17.300 is frame 1298, which is nearer 17.31: only what the file wrote says 17.300.
    const char* const files[] = {
        "[00:17.300]Three digits\n[00:18.30]Two\n[0:19.5]One\n[00:21]None\n",
        "[00:10.004]<00:10.004>Hel<00:10.412>lo <00:11.1>world\n",
        "[00:05.00]Once\n[00:17.305]Twice\n",
    };
    for (const char* file : files) EXPECT_EQ(exported_again(file), file);
    // A line timed anew, or a word moved, is written from its frames.
    LyricStore store;
    read_lrc("[00:17.300]<00:17.300>A <00:18.300>B\n[00:20.300]C\n", store);
    store.time[2] += 1;
    store.words[1][1] += 2;
    EXPECT_EQ(write_lrc(store, LrcHeader{}),
              (std::vector<std::string>{"[00:17.300]<00:17.300>A <00:18.33>B", "[00:20.32]C"}));
    // An offset moves every time: they are all written anew.
    read_lrc("[offset:+100]\n[00:17.300]A\n", store);
    EXPECT_EQ(write_lrc(store, LrcHeader{}), (std::vector<std::string>{"[00:17.20]A"}));
}

TEST(WriteLrc, ExportThenImportGivesTheSameStore) {
    const char* lrc =
        "Untimed first\n"
        "[00:00.00]At zero\n"
        "[00:10.00][00:50.00]<00:10.00>Cho<00:10.30>rus <00:10.70>line<00:11.20>\n"
        "[00:12.00]Sung <00:13.00>well-known words\n"
        "[00:14.00]\n"
        "[00:15.00]Caf\xC3\xA9 \xE2\x99\xAA\n"
        "[00:20.00]Plain line\n"
        "<00:25.00>Words <00:26.00>only\n";
    LyricStore first;
    read_lrc(lrc, first);
    ASSERT_GT(first.count, 5);
    LyricStore second;
    std::string exported;
    for (const std::string& line : write_lrc(first, LrcHeader{"T", "A", "L", 100})) exported += line + "\n";
    const std::vector<std::string> problems = read_lrc(exported, second);
    EXPECT_EQ(described(second), described(first)) << exported;
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // A store timed word by word in the player, with syllables and a word sung with the one before.
    LyricStore typed;
    typed.text[1] = "Hel-lo there my-self";
    typed.time[1] = 300;
    typed.words[1] = {0, 10, 25, NO_TIME, 40};
    typed.text[2] = "Next";
    typed.time[2] = 400;
    typed.count = 2;
    exported.clear();
    for (const std::string& line : write_lrc(typed, LrcHeader{})) exported += line + "\n";
    LyricStore back;
    read_lrc(exported, back);
    EXPECT_EQ(described(back), described(typed)) << exported;
}

TEST(LrcNames, EndInLrcInAnyCase) {
    EXPECT_TRUE(is_lrc_name("song.lrc"));
    EXPECT_TRUE(is_lrc_name("/a/B.LRC"));
    EXPECT_FALSE(is_lrc_name("lrc"));
    EXPECT_FALSE(is_lrc_name("song.lrc.txt"));
}
