#include "config/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tui/error_trap.hpp"
#include "tui/messages.hpp"

namespace {
struct SettingsTest : ::testing::Test {
    std::filesystem::path dir;
    std::string path;  // the library directory, ending in "/"
    MessageTable messages;
    SettingsTable settings;
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("td_cfg_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "lib");
        path = (dir / "lib").string() + "/";
        load_default_settings(settings, messages, path);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Reads one settings line over the defaults.
    void read_line(const std::string& line) {
        write(dir / "one.cfg", line + "\r\n");
        read_settings_file(settings, messages, (dir / "one.cfg").string());
    }
};

// Restores the current directory when a test changed it.
struct InDirectory {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~InDirectory() { std::filesystem::current_path(before); }
};
}  // namespace

TEST_F(SettingsTest, DefaultsComeFromTheBuiltInTable) {
    struct Row {
        const char* key;
        int16_t value, minimum, maximum;
    };
    const Row rows[NUMERIC_SETTINGS] = {
        {"MODE", 1, 0, 12}, {"FULL", 0, 0, 1},  {"PRG", 1, 0, 1},     {"EDIT", 0, 0, 1},   {"PLAY", 0, 0, 2},
        {"EXIT", 0, 0, 2},  {"VIDEO", 0, 0, 2}, {"INTRO", 15, 5, 30}, {"FFREV", 5, 1, 10}, {"VDEV", 0, 0, 2},
        {"REPT", 0, 0, 3},  {"KBACK", 0, 0, 7}, {"KTEXT", 7, 0, 15},
    };
    for (int16_t i = 1; i <= NUMERIC_SETTINGS; ++i) {
        const Setting& s = settings.numeric[static_cast<size_t>(i)];
        const Row& r = rows[i - 1];
        EXPECT_EQ(s.key, r.key);
        EXPECT_EQ(s.value, r.value) << r.key;
        EXPECT_EQ(s.minimum, r.minimum) << r.key;
        EXPECT_EQ(s.maximum, r.maximum) << r.key;
        EXPECT_EQ(s.description.size(), 45u) << r.key;
    }
    EXPECT_EQ(settings.numeric[SET_MODE].description, "Initial display mode..(Same as FKEY; 0=Help):");
    EXPECT_EQ(settings.numeric[SET_VDEV].description, "Volume control........(0=CD,1=SBMain,2=SBCD):");
    EXPECT_EQ(settings.numeric[SET_KTEXT].description, "Karaoke Text colour.........................:");
    EXPECT_EQ(settings.joy, "p- + s mf     v");
    EXPECT_EQ(settings.joy.size(), 15u);
    EXPECT_EQ(settings.txted, "edit");
    EXPECT_EQ(settings.path, path);
    EXPECT_EQ(setting(settings, SET_INTRO), 15);
    // Kept by the file beyond the screen's thirteen: lookups are on, as in every ripper.
    EXPECT_EQ(settings.numeric[SET_LOOKUP].key, "LOOKUP");
    EXPECT_EQ(setting(settings, SET_LOOKUP), 1);
    EXPECT_EQ(settings.numeric[SET_LOOKUP].maximum, 1);
    // So are the drives on the desktop's session bus.
    EXPECT_EQ(settings.numeric[SET_MPRIS].key, "MPRIS");
    EXPECT_EQ(setting(settings, SET_MPRIS), 1);
}

TEST_F(SettingsTest, LinesFollowTheKeyGrammar) {
    struct Case {
        const char* line;
        int16_t number;
        int16_t value;
    };
    const Case cases[] = {
        {"INTRO = 99", SET_INTRO, 99},   // ranges are not checked here
        {"intro = 20", SET_INTRO, 20},   // keys are case-insensitive
        {"INTRO=20", SET_INTRO, 20},     // "=" at position 6
        {"  Intro   =7", SET_INTRO, 7},  // key trimmed
        {"PRG=0", SET_PRG, 1},           // "=" at position 4: ignored
        {"PRG =0", SET_PRG, 0},
        {"MODE =2abc", SET_MODE, 2},
        {"MODE =abc", SET_MODE, 0},
        {"MODE =12.5", SET_MODE, 12},
        {"MODE =13.5", SET_MODE, 14},
        {"MODE = -3 ", SET_MODE, -3},
        {"MODE = 99999", SET_MODE, 32767},  // held in 16 bits
        {"; MODE = 5 comment", SET_MODE, 1},
        {"MODEX = 5", SET_MODE, 1},
        {"MODE 5", SET_MODE, 1},
        {"LOOKUP = 0", SET_LOOKUP, 0},
        {"MPRIS = 0", SET_MPRIS, 0},
    };
    for (const Case& c : cases) {
        load_default_settings(settings, messages, path);
        read_line(c.line);
        EXPECT_EQ(setting(settings, c.number), c.value) << c.line;
    }
}

TEST_F(SettingsTest, TextSettingsKeepTheirBlanksAsTheGrammarSays) {
    read_line("JOY =  x  y ");
    EXPECT_EQ(settings.joy, "  x  y ");
    read_line("TXTED =   vi -n ");
    EXPECT_EQ(settings.txted, "vi -n ");
    read_line("PATH= /data/cd");
    EXPECT_EQ(settings.path, " /data/cd");
    read_line("JOY=z");  // "=" at position 4
    EXPECT_EQ(settings.joy, "  x  y ");
}

TEST_F(SettingsTest, WritesTheTableLineByLine) {
    settings.numeric[SET_REPT].value = -1;
    write_settings_file(settings, messages, "tunedek.cfg");
    EXPECT_EQ(read(dir / "lib" / "tunedek.cfg"),
              "; TUNEDEK CONFIG FILE\r\n"
              "MODE = 1 \r\nFULL = 0 \r\nPRG = 1 \r\nEDIT = 0 \r\nPLAY = 0 \r\nEXIT = 0 \r\nVIDEO = 0 \r\n"
              "INTRO = 15 \r\nFFREV = 5 \r\nVDEV = 0 \r\nREPT =-1 \r\nKBACK = 0 \r\nKTEXT = 7 \r\nLOOKUP = 1 \r\nMPRIS = 1 \r\n"
              "JOY =p- + s mf     v\r\n");
}

TEST_F(SettingsTest, AnotherEditorIsWrittenAndPathNever) {
    settings.txted = "vi";
    write_settings_file(settings, messages, "tunedek.cfg");
    const std::string text = read(dir / "lib" / "tunedek.cfg");
    EXPECT_NE(text.find("\r\nJOY =p- + s mf     v\r\nTXTED = vi\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), "TXTED = vi\r\n");
    EXPECT_EQ(text.find("PATH"), std::string::npos);
}

TEST_F(SettingsTest, WrittenTableReadsBackUnchanged) {
    settings.numeric[SET_INTRO].value = 30;
    settings.numeric[SET_KBACK].value = -2;
    settings.txted = "  nano";
    write_settings_file(settings, messages, "tunedek.cfg");
    SettingsTable again;
    load_default_settings(again, messages, path);
    read_settings_file(again, messages, "");
    EXPECT_EQ(again.joy, DEFAULT_JOY);
    EXPECT_EQ(setting(again, SET_INTRO), 30);
    EXPECT_EQ(setting(again, SET_KBACK), -2);
    EXPECT_EQ(again.txted, "nano");  // leading blanks are dropped on reading
}

TEST_F(SettingsTest, EmptyNameLooksInTheSettingsFolderThenInTheLibraryAndSavesWhereItRead) {
    // Which of the three places hold a file, and where INTRO came from and a save lands.
    struct Case {
        bool in_folder, in_library, in_current;
        int16_t intro;
        const char* saved;  // relative to dir
    };
    const Case cases[] = {
        {true, true, true, 21, "config/tunedek/tunedek.cfg"},
        {false, true, true, 22, "lib/tunedek.cfg"},
        // The current folder is never read, nor written, by itself.
        {false, false, true, 15, "config/tunedek/tunedek.cfg"},
        {false, false, false, 15, "config/tunedek/tunedek.cfg"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "config");
        std::filesystem::remove(dir / "lib" / "tunedek.cfg");
        std::filesystem::remove(dir / "tunedek.cfg");
        if (c.in_folder) {
            std::filesystem::create_directories(dir / "config" / "tunedek");
            write(dir / "config" / "tunedek" / "tunedek.cfg", "INTRO = 21\r\n");
        }
        if (c.in_library) write(dir / "lib" / "tunedek.cfg", "INTRO = 22\n");  // LF line ends
        if (c.in_current) write(dir / "tunedek.cfg", "INTRO = 23\r\n");
        const InDirectory here(dir);
        load_default_settings(settings, messages, path);
        settings.folder = (dir / "config" / "tunedek").string() + "/";
        read_settings_file(settings, messages, "");
        EXPECT_EQ(setting(settings, SET_INTRO), c.intro) << c.saved;
        settings.numeric[SET_INTRO].value = 30;
        write_settings_file(settings, messages, "tunedek.cfg");
        EXPECT_NE(read(dir / c.saved).find("INTRO = 30 \r\n"), std::string::npos) << c.saved;
        if (c.in_current) {
            EXPECT_EQ(read(dir / "tunedek.cfg"), "INTRO = 23\r\n");
        }
    }
}

TEST_F(SettingsTest, TheLibrarysSettingsFileIsFoundWhateverItsCase) {
    write(dir / "lib" / "TUNEDEK.CFG", "INTRO = 11\n");
    read_settings_file(settings, messages, "");
    EXPECT_EQ(setting(settings, SET_INTRO), 11);
}

TEST_F(SettingsTest, ASettingsFolderThatCannotBeMadeIsTrappedAndTheLibraryUntouched) {
    write(dir / "config", "a file where the folder would be");
    settings.folder = (dir / "config" / "tunedek").string() + "/";
    EXPECT_THROW(write_settings_file(settings, messages, "tunedek.cfg"), TrapError);
    EXPECT_FALSE(std::filesystem::exists(dir / "lib" / "tunedek.cfg"));
}

TEST_F(SettingsTest, NoFileChangesNothing) {
    const InDirectory here(dir);
    read_settings_file(settings, messages, "");
    read_settings_file(settings, messages, (dir / "missing.cfg").string());
    EXPECT_EQ(setting(settings, SET_INTRO), 15);
    EXPECT_EQ(settings.joy, DEFAULT_JOY);
}

TEST_F(SettingsTest, TheEditorDefaultIsTheBuiltInTextWhateverTheMessageFileSays) {
    std::string bytes;
    for (int k = 1; k <= 101; ++k) bytes += (k == 100 ? "notepad" : k == 101 ? "other.cfg" : "x") + std::string("\r\n");
    write(dir / "tunedek.msg", bytes);
    load_message_file(messages, (dir / "tunedek.msg").string());
    load_default_settings(settings, messages, path);
    EXPECT_EQ(settings.txted, "edit");
    write_settings_file(settings, messages, "tunedek.cfg");
    EXPECT_EQ(read(dir / "lib" / "tunedek.cfg").find("TXTED"), std::string::npos);
}

TEST_F(SettingsTest, WritingIntoAMissingDirectoryIsTrapped) {
    settings.path = (dir / "nowhere").string() + "/";
    EXPECT_THROW(write_settings_file(settings, messages, "tunedek.cfg"), TrapError);
}

TEST_F(SettingsTest, WritingReplacesAFileOfAnotherCase) {
    write(dir / "lib" / "TUNEDEK.CFG", "INTRO = 9\r\n");
    write_settings_file(settings, messages, "tunedek.cfg");
    EXPECT_FALSE(std::filesystem::exists(dir / "lib" / "tunedek.cfg"));
    EXPECT_EQ(read(dir / "lib" / "TUNEDEK.CFG").substr(0, 21), "; TUNEDEK CONFIG FILE");
}
