// Titles in twelve scripts and forms from each way a rip brings them in, as the screen shows
// them and as the information file keeps them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/disc_record.hpp"
#include "library/disc_identity.hpp"
#include "library/disc_info.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "support/audio_fixtures.hpp"
#include "support/lyric_fixtures.hpp"
#include "support/script_samples.hpp"
#include "support/tag_fixtures.hpp"
#include "support/test_rig.hpp"

namespace {
std::string utf16le_with_mark(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    auto unit = [&out](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t len = utf8_sequence(utf8, i, cp);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return out;
}

// A rip of two tagged tracks whose sheet names the disc: the sheet's title and the tags' track
// titles are the sample.
struct ScriptRip {
    TestRig rig{"{dir}/rip/rip.cue"};
    ScriptRip(const ScriptSample& s, bool utf16) {
        std::filesystem::create_directories(rig.dir / "rip");
        const std::string one = (rig.dir / "rip/01.flac").string(), two = (rig.dir / "rip/02.ogg").string();
        write_ramp(one, 0, 900, 0, FLAC_16);
        write_ramp(two, 0, 600, 0, OGG_VORBIS);
        write_tags(one, {"", "", "", s.text, 1});
        write_tags(two, {"", "", "", s.text + " 2", 2});
        const std::string sheet = "TITLE \"" + s.text +
                                  "\"\r\nFILE \"01.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                                  "    INDEX 01 00:00:00\r\nFILE \"02.ogg\" WAVE\r\n  TRACK 02 AUDIO\r\n"
                                  "    INDEX 01 00:00:00\r\n";
        rig.write_file("rip/rip.cue", utf16 ? utf16le_with_mark(sheet) : sheet);
        rig.start();
        rig.pass();
    }
    App& app() { return *rig.app; }
};
}  // namespace

TEST(ScriptTitles, EveryScriptFromASheetAndTagsIsShownAndSavedExactly) {
    for (const bool utf16 : {false, true}) {
        for (const ScriptSample& s : SCRIPT_SAMPLES) {
            const std::string what = std::string(s.name) + (utf16 ? " (UTF-16 sheet)" : "");
            ScriptRip r(s, utf16);
            EXPECT_EQ(r.app().disc.disc_title, s.nfc) << what;
            EXPECT_EQ(r.app().disc.track_titles[1], s.nfc) << what;         // FLAC
            EXPECT_EQ(r.app().disc.track_titles[2], s.nfc + " 2") << what;  // Ogg
            // Row 1 holds the title from column 8 on, each character in its columns, and the
            // clock stays where it stands.
            std::string cells;
            for (int column = 8; column < 8 + s.columns; ++column)
                cells += screen_cell(r.app().screen, 1, column).glyph();
            EXPECT_EQ(cells, s.nfc) << what;
            EXPECT_EQ(screen_cell(r.app().screen, 1, 8 + s.columns).glyph(), " ") << what;
            EXPECT_EQ(screen_cell(r.app().screen, 1, 75).glyph(), ":") << what;
            // W keeps the exact UTF-8 (in NFC), and a fresh read shows the same again.
            r.rig.input.keys.push_back("W");
            r.rig.pass();
            const std::filesystem::path info = r.rig.dir / library_file_name(r.app().disc, ".CD");
            const std::string saved = file_bytes(info);
            EXPECT_EQ(saved, s.nfc + "\r\n" + s.nfc + "\r\n" + s.nfc + " 2\r\n  1  2\r\n") << what;
            r.app().disc.disc_title.clear();
            r.app().disc.track_titles[1].clear();
            identify_disc(r.app());
            EXPECT_EQ(r.app().disc.track_titles[1], s.nfc) << what;
            EXPECT_EQ(r.app().disc.disc_title, s.nfc) << what;
            // Saved again unedited, the titles are byte for byte the same.
            write_disc_info_file(r.app());
            const size_t titles_end = saved.rfind("\r\n", saved.size() - 3);
            EXPECT_EQ(file_bytes(info).substr(0, titles_end), saved.substr(0, titles_end)) << what;
        }
    }
}

TEST(ScriptTitles, AHandEditedLibraryFileInAnyScriptIsShownAndKeptAsItWas) {
    std::string bytes;
    for (const ScriptSample& s : SCRIPT_SAMPLES) bytes += s.nfc + "\r\n";
    TestRig rig{"{dir}/twelve.disc"};
    rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
    rig.start();
    const std::string name = library_file_name(rig.app->disc, ".CD");
    rig.write_file(name, bytes);
    identify_disc(*rig.app);
    for (size_t k = 1; k < std::size(SCRIPT_SAMPLES); ++k)
        EXPECT_EQ(rig.app->disc.track_titles[k], SCRIPT_SAMPLES[k].nfc) << SCRIPT_SAMPLES[k].name;
    write_disc_info_file(*rig.app);
    EXPECT_EQ(file_bytes(rig.dir / name).substr(0, bytes.size()), bytes);
}
