#include "library/catalog.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lyrics/lyric_store.hpp"
#include "tui/draw.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"

namespace {

struct CatalogTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.write_file("CD218267.CD", "Evening Songs\r\nDusk\r\n");
        rig.write_file("CD218267.T03", "; TITLE: Lullaby\r\n; CD   : Evening Songs\r\n; ------\r\nhush\r\n");
        rig.write_file("CD100000.CD", "\xEF\xBB\xBFMorning Songs\n");
        rig.write_file("CD100000.T01", "first words typed by hand\r\nmore\r\n");
        rig.write_file("CD100000.ALB", "@ALBUM: Morning Songs\r\n; IDNUM=100000\r\n");
        rig.write_file("CD100000.BMP", "picture");
        rig.start();
    }
    App& app() { return *rig.app; }
    LyricStore& store() { return app().lyrics; }
    // The entries of `type`, sorted so the folder's order does not matter.
    std::vector<std::string> listed(int16_t type) {
        app().catalog.catalog_type = type;
        scan_catalog(app());
        std::vector<std::string> out;
        for (int k = 1; k <= store().count; ++k) out.push_back(store().text[static_cast<size_t>(k)].substr(5));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string entry(int k) { return store().text[static_cast<size_t>(k)]; }
};
}  // namespace

TEST(CatalogEntry, NumberNamePaddedToFourteenAndTitle) {
    EXPECT_EQ(catalog_entry(7, "CD218267.CD", "Evening Songs"), "007. CD218267.CD   Evening Songs");
    EXPECT_EQ(catalog_entry(100, "CD218267.T03", ""), "100. CD218267.T03  ");
    // A longer name keeps a blank before its title.
    EXPECT_EQ(catalog_entry(1, "CD218267-old.CD", "x"), "001. CD218267-old.CD x");
    EXPECT_EQ(catalog_type_name(0) + catalog_type_name(1) + catalog_type_name(2) + catalog_type_name(3),
              "Discs LyricsAlbumsAll   ");
}

TEST(CatalogTitle, HeadersAreDroppedAndOtherFirstLinesStay) {
    const std::pair<const char*, const char*> cases[] = {
        {"; TITLE: Lullaby", "Lullaby"},    {"; just a comment", "just a comment"}, {"@ALBUM: Morning", "Morning"},
        {"Evening Songs", "Evening Songs"}, {"@ALBUM:Tight", "@ALBUM:Tight"},       {"", ""}};
    for (const auto& [line, title] : cases) EXPECT_EQ(catalog_title(line), title) << line;
}

TEST_F(CatalogTest, EachTypeListsItsFilesWithTheTitleTheyCarry) {
    EXPECT_EQ(listed(0), (std::vector<std::string>{"CD100000.CD   Morning Songs", "CD218267.CD   Evening Songs"}));
    EXPECT_EQ(listed(1),
              (std::vector<std::string>{"CD100000.T01  first words typed by hand", "CD218267.T03  Lullaby"}));
    EXPECT_EQ(listed(2), (std::vector<std::string>{"CD100000.ALB  Morning Songs"}));
    // All: lyrics files marked "__"; the picture is left out.
    EXPECT_EQ(listed(3), (std::vector<std::string>{"CD100000.ALB  Morning Songs", "CD100000.CD   Morning Songs",
                                                   "CD100000.T01  __first words typed by hand",
                                                   "CD218267.CD   Evening Songs", "CD218267.T03  __Lullaby"}));
    EXPECT_EQ(store().lyrics_track, LYRICS_CATALOG);
    for (int k = 1; k <= store().count; ++k) EXPECT_EQ(store().time[static_cast<size_t>(k)], 0);
}

TEST_F(CatalogTest, TheThreeSortOrdersAndTheHundredthEntry) {
    for (int k = 0; k < 120; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "CD%06d.CD", 300000 + (k * 37) % 120);
        rig.write_file(name, k % 2 ? "zebra" : "Apple");
    }
    app().catalog.catalog_type = 3;
    scan_catalog(app());
    const int count = store().count;
    ASSERT_EQ(count, 125);
    sort_catalog(app());  // by file name
    EXPECT_EQ(app().catalog.sort_column, 6);
    for (int k = 1; k < count; ++k) EXPECT_LT(entry(k).substr(5), entry(k + 1).substr(5)) << k;
    sort_catalog(app());  // by title, as character codes: "Apple" < "__" < "zebra"
    EXPECT_EQ(app().catalog.sort_column, 20);
    for (int k = 1; k < count; ++k) EXPECT_LE(entry(k).substr(19), entry(k + 1).substr(19)) << k;
    const auto at = [&](const std::string& title) {
        for (int k = 1; k <= count; ++k)
            if (entry(k).substr(19, title.size()) == title) return k;
        return 0;
    };
    EXPECT_LT(at("Apple"), at("__"));
    EXPECT_LT(at("__"), at("zebra"));
    sort_catalog(app());  // back to the folder's order, by number
    EXPECT_EQ(app().catalog.sort_column, 1);
    EXPECT_EQ(entry(99).substr(0, 5), "099. ");
    EXPECT_EQ(entry(100).substr(0, 5), "100. ");
    EXPECT_EQ(app().catalog.first_line, 1);
}

TEST_F(CatalogTest, BadNamesAreListedAsTheyCanBeShownAndUnreadableFilesSaySo) {
    const std::string folder = rig.dir.string() + "/";
    rig.write_file("CD\x01\x1b[31m.CD", "control bytes");
    rig.write_file("CD\xff\xfe.CD", "not UTF-8");
    const std::string long_name = "CD" + std::string(250, 'x') + ".CD";
    rig.write_file(long_name, "long");
    ASSERT_EQ(::symlink((folder + "nowhere").c_str(), (folder + "CD777777.CD").c_str()), 0);
    std::filesystem::create_directory(rig.dir / "CD555555.CD");
    app().player.display_mode = MODE_CATALOG;
    const std::vector<std::string> all = listed(0);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_NE(std::find(all.begin(), all.end(), "CD777777.CD   (cannot be read: No such file or directory)"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), std::string("CD\x01\x1b[31m.CD   control bytes")), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "CD\xff\xfe.CD       not UTF-8"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), std::string(long_name) + " long"), all.end());
    EXPECT_EQ(app().catalog.problem, "1 name of the pattern left out: not files.");
    // Each entry still leads to its own file, byte for byte.
    std::vector<std::string> names(app().catalog.file_names.begin() + 1,
                                   app().catalog.file_names.begin() + 1 + store().count);
    EXPECT_NE(std::find(names.begin(), names.end(), "CD\xff\xfe.CD"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), long_name), names.end());
}

TEST_F(CatalogTest, AFolderThatIsGoneGivesAnEmptyListThatSaysWhy) {
    app().player.data_path = rig.dir.string() + "/gone/";
    EXPECT_TRUE(listed(0).empty());
    EXPECT_NE(app().catalog.problem.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(catalog_top_file(app()), "");
    edit_catalog_entry(app());
    EXPECT_TRUE(rig.commands.commands.empty());
}

TEST_F(CatalogTest, ScrollingKeepsTheTopEntryWithinTheList) {
    for (int k = 0; k < 30; ++k) rig.write_file("CD4000" + std::to_string(10 + k) + ".CD", "t");
    listed(0);
    const int count = store().count;
    struct Case {
        int from, scan_code, to;
    };
    const Case cases[] = {{5, SCAN_HOME, 1},    {5, SCAN_UP, 4},           {1, SCAN_UP, 1},
                          {5, SCAN_DOWN, 6},    {count, SCAN_DOWN, count}, {20, SCAN_PAGE_UP, 3},
                          {5, SCAN_PAGE_UP, 1}, {5, SCAN_PAGE_DOWN, 22},   {25, SCAN_PAGE_DOWN, count},
                          {1, SCAN_END, count}, {7, SCAN_LEFT, 7}};
    for (const Case& c : cases) {
        app().catalog.first_line = static_cast<int16_t>(c.from);
        catalog_key(app(), c.scan_code);
        EXPECT_EQ(app().catalog.first_line, c.to) << c.from << " " << c.scan_code;
    }
}

TEST_F(CatalogTest, NextTypeWrapsAndScansAgain) {
    listed(3);
    next_catalog_type(app());
    EXPECT_EQ(app().catalog.catalog_type, 0);
    EXPECT_EQ(store().lyrics_track, LYRICS_RELOAD);
}

TEST_F(CatalogTest, EditRunsTheEditorOnTheTopEntryAsOneArgument) {
    rig.write_file("CD218267 old.CD", "spaced");
    app().settings.txted = "vim -n";
    listed(0);
    app().catalog.first_line = 1;
    while (catalog_top_file(app()) != "CD218267 old.CD") ++app().catalog.first_line;
    edit_catalog_entry(app());
    ASSERT_EQ(rig.commands.commands.size(), 1u);
    const std::string path = rig.dir.string() + "/CD218267 old.CD";
    EXPECT_EQ(rig.commands.commands[0], (std::vector<std::string>{"vim", "-n", path}));
    EXPECT_EQ(rig.commands.terminal_handovers, 1);
    EXPECT_EQ(rig.row(4).substr(0, 16 + path.size()), "CMD=vim -n " + path + "     ");
}

TEST_F(CatalogTest, WithoutAnEditProgramTheBuiltInSettingUsesTheUsersEditor) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", rig.dir.c_str(), 1);  // no "edit" there
    ::unsetenv("VISUAL");
    ::setenv("EDITOR", "myeditor --wait", 1);
    listed(0);
    edit_catalog_entry(app());
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("EDITOR");
    ASSERT_EQ(rig.commands.commands.size(), 1u);
    EXPECT_EQ(rig.commands.commands[0],
              (std::vector<std::string>{"myeditor", "--wait", rig.dir.string() + "/" + catalog_top_file(app())}));
    EXPECT_EQ(rig.row(4).substr(0, 20), "CMD=myeditor --wait ");
}

TEST_F(CatalogTest, TheBuiltInSettingPrefersTheUsersEditorsToAnyProgramCalledEdit) {
    // Debian's edit is run-mailcap, which edits no .CD file: it is never chosen for the user.
    struct Case {
        const char* visual;
        const char* editor;
        std::vector<std::string> programs;  // on PATH
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"nano -w", "myeditor", {"edit", "sensible-editor", "vi"}, {"nano", "-w"}},
        {"", "myeditor --wait", {"edit", "sensible-editor", "vi"}, {"myeditor", "--wait"}},
        {"", "", {"edit", "sensible-editor", "vi"}, {"sensible-editor"}},
        {"", "", {"edit", "vi"}, {"vi"}},
        {"", "", {"edit"}, {"edit"}},
    };
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    listed(0);
    const std::string file = rig.dir.string() + "/" + catalog_top_file(app());
    for (const Case& c : cases) {
        const auto bin = rig.dir / "bin";
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        for (const std::string& program : c.programs) {
            std::ofstream(bin / program) << "#!/bin/sh\n";
            std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
        ::setenv("VISUAL", c.visual, 1);
        ::setenv("EDITOR", c.editor, 1);
        rig.commands.commands.clear();
        edit_catalog_entry(app());
        std::vector<std::string> want = c.want;
        want.push_back(file);
        ASSERT_EQ(rig.commands.commands.size(), 1u);
        EXPECT_EQ(rig.commands.commands[0], want) << c.visual << "|" << c.editor << "|" << c.programs.size();
    }
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
}

TEST_F(CatalogTest, AnEditorThatCannotStartIsSaidOnABlankWorkArea) {
    app().settings.txted = "no-such-editor";
    rig.commands.status = 127;
    listed(0);
    const int top = app().layout.work_top;
    // The catalog's rows, as the view drew them.
    for (int row = top; row < top + 14; ++row) print_at(app().screen, static_cast<int16_t>(row), 1, std::string(80, 'x'));
    rig.input.keys = {" "};
    edit_catalog_entry(app());
    std::string said = " no-such-editor: the text editor could not be started (setting TXTED).";
    said.resize(80, ' ');
    EXPECT_EQ(rig.row(top + 2), said);
    for (int row = top + 3; row < top + 14; ++row) EXPECT_EQ(rig.row(row), std::string(80, ' ')) << row;
}

TEST_F(CatalogTest, TheTopEntrysTitleFollowsItsNameHoweverLong) {
    // Names of 14 characters and more push the title right of its column.
    const std::pair<const char*, const char*> cases[] = {
        {"CD218267.CD", "Evening Songs"},   {"CD218267-o.CD", "Thirteen"},
        {"CD218267-ol.CD", "Fourteen"},     {"CD218267-old.CD", "Fifteen"},
        {"CD218267-older-still.CD", "Long and longer"},
    };
    for (const auto& [name, title] : cases)
        if (std::string(name) != "CD218267.CD") rig.write_file(name, std::string(title) + "\r\n");
    listed(0);
    for (const auto& [name, title] : cases) {
        app().catalog.first_line = 1;
        while (app().catalog.first_line < store().count && catalog_top_file(app()) != name) ++app().catalog.first_line;
        ASSERT_EQ(catalog_top_file(app()), name);
        EXPECT_EQ(catalog_top_title(app()), title) << name;
    }
}

TEST_F(CatalogTest, SavingWritesTheEntriesToCatalogTxtInTheLibraryNotTheCurrentFolder) {
    const auto here = std::filesystem::current_path();
    std::filesystem::create_directories(rig.dir / "elsewhere");
    std::filesystem::current_path(rig.dir / "elsewhere");
    rig.write_file("CD218267.T05", "; TITLE: Fr\xC3\xA8re Jacques\r\n");
    app().player.display_mode = MODE_CATALOG;
    listed(1);
    sort_catalog(app());
    rig.input.keys = {"Y"};
    save_catalog(app());
    std::ifstream in(rig.dir / CATALOG_FILE, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::current_path(here);
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "elsewhere" / CATALOG_FILE));
    // Each entry as a line, trailing blanks gone, in UTF-8 like the library files.
    EXPECT_NE(saved.find(". CD100000.T01  first words typed by hand\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(". CD218267.T03  Lullaby\r\n"), std::string::npos);
    EXPECT_NE(saved.find(". CD218267.T05  Fr\xC3\xA8re Jacques\r\n"), std::string::npos);
    EXPECT_EQ(saved.find(";"), std::string::npos);  // no header lines
}
